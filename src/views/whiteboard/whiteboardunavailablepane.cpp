/*
 * Shows a centred notice on a dark background where the board would be, filling the pane with no
 * margins. Each command the tools send is only logged as a warning.
 */
#include "whiteboardunavailablepane.h"

#include <QLabel>
#include <QVBoxLayout>

#include "helpers/clogformat.h"

namespace kd_app {
namespace views {

// The label is parented to the pane, so it is deleted with the pane.
WhiteBoardUnavailablePane::WhiteBoardUnavailablePane(QWidget *parent)
    : WhiteBoardWebPane(parent), m_pNotice(new QLabel(tr("The whiteboard could not be started."), this))
{
    auto *layout = new QVBoxLayout(this);
    m_pNotice->setAlignment(Qt::AlignCenter);
    m_pNotice->setStyleSheet(QStringLiteral("color: #ffffff; background-color: #2a2a2a;"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pNotice);
}

WhiteBoardUnavailablePane::~WhiteBoardUnavailablePane() = default;

void WhiteBoardUnavailablePane::runCommand(const QString &command)
{
    // Nothing runs; the command text goes to the warning log.
    KD_WARN << "no board, not run:" << command;
}

} // namespace views
} // namespace kd_app
