/*
 * Shows one meeting's details: title, start, duration, number, password, description and a
 * read-only participants grid. setType and setNotMine choose which action group and buttons are
 * visible. setNotMine reads the kind, so it has to come after setType. Each action button sends
 * its signal with the id last given to setConferenceId, so that id must be set before the page is
 * used. setWaiting disables every action except join, and updateDpi rescales the sheet, the icons
 * and the grid together.
 */
#include "cconferencesdetailpage.h"

#include <QDateTime>

#include "models/cmeetingrules.h"
#include "ui_cconferencesdetailpage.h"
#include "views/base/cstyledbackground.h"
#include "views/conferences/cconferencesimages.h"

using kd_app::models::CMeetingRules;

CConferencesDetailPage::CConferencesDetailPage(QWidget *parent)
    : CBaseWgt(parent), m_pUi(std::make_unique<Ui::CConferencesDetailPage>())
{
    m_pUi->setupUi(this);
    m_pUi->tableView->initView();
    // The grid paints no removal marks on hover.
    m_pUi->tableView->setReadOnly();
    connect(m_pUi->back_Btn, &QToolButton::clicked, this, &CConferencesDetailPage::signal_back_clicked);
    connect(m_pUi->tBtn_edit, &QToolButton::clicked, this, &CConferencesDetailPage::slot_Edit_clicked);
    connect(m_pUi->tBtn_callnow, &QToolButton::clicked, this, &CConferencesDetailPage::slot_CallNow_clicked);
    connect(m_pUi->tBtn_editdelete, &QToolButton::clicked, this, &CConferencesDetailPage::slot_DeleteEdit_clicked);
    connect(m_pUi->tBtn_confjoin, &QToolButton::clicked, this, &CConferencesDetailPage::slot_ConfJoin_clicked);
    connect(m_pUi->tBtn_delete, &QToolButton::clicked, this, &CConferencesDetailPage::slot_Delete_clicked);
}

CConferencesDetailPage::~CConferencesDetailPage() = default;

CConferencestableview *CConferencesDetailPage::participantsGrid() const
{
    return m_pUi->tableView;
}

void CConferencesDetailPage::setType(int kind)
{
    m_nKind = kind;
    Ui::CConferencesDetailPage &ui = *m_pUi;
    switch (kind) {
    // Scheduled leaves the join and end buttons untouched; they sit in the hidden ongoing group
    // anyway.
    case CMeetingRules::Scheduled:
        ui.widget_schedule->show();
        ui.widget_ongoing->hide();
        break;
    case CMeetingRules::Ongoing:
        ui.widget_schedule->hide();
        ui.widget_ongoing->show();
        ui.tBtn_confjoin->show();
        ui.tBtn_delete->show();
        break;
    case CMeetingRules::Fixed:
        ui.widget_schedule->hide();
        ui.widget_ongoing->show();
        ui.tBtn_confjoin->show();
        ui.tBtn_delete->hide();
        break;
    // An unknown kind keeps the groups as the last call left them.
    default:
        break;
    }
}

void CConferencesDetailPage::setNotMine(int notMine)
{
    m_nNotMine = notMine;
    if (notMine != 1) {
        // Any value other than 1 changes nothing on screen, so anything hidden for an earlier
        // meeting stays hidden until setType runs again.
        return;
    }
    Ui::CConferencesDetailPage &ui = *m_pUi;
    // A Scheduled meeting that is not mine ends with neither group shown, because setType already
    // hid the ongoing group. Other kinds keep join but lose end.
    ui.widget_schedule->hide();
    if (m_nKind != CMeetingRules::Scheduled) {
        ui.widget_ongoing->show();
        ui.tBtn_confjoin->show();
        ui.tBtn_delete->hide();
    }
}

void CConferencesDetailPage::setWaiting(bool waiting)
{
    const QString why = waiting ? tr("Waiting for the server's answer") : QString();
    // The join button is not in this list and stays pressable while a change waits.
    for (QToolButton *button : {m_pUi->tBtn_edit, m_pUi->tBtn_callnow, m_pUi->tBtn_editdelete, m_pUi->tBtn_delete}) {
        button->setEnabled(!waiting);
        button->setToolTip(why);
    }
}

void CConferencesDetailPage::setTitle(const QString &title)
{
    m_pUi->label_meetingtitle_value->setText(title);
}

void CConferencesDetailPage::setStartTime(qint64 ms)
{
    // The start is shown in local time, in the same format as the list rows.
    m_pUi->label_starttime_value->setText(QDateTime::fromMSecsSinceEpoch(ms).toString("yyyy/MM/dd hh:mm"));
}

void CConferencesDetailPage::setDuration(qint64 ms)
{
    m_pUi->label_duration_value->setText(CMeetingRules::durationText(ms));
}

void CConferencesDetailPage::setNumericId(int numericId)
{
    m_pUi->label_meetingid_value->setText(QString::number(numericId));
}

void CConferencesDetailPage::setPassword(const QString &password)
{
    m_pUi->label_password_value->setText(password);
}

void CConferencesDetailPage::setDescription(const QString &description)
{
    m_pUi->label_description_value->setText(description);
    m_pUi->label_description_value->adjustSize();
}

void CConferencesDetailPage::setParticipants(const QList<int> &userIds)
{
    m_pUi->tableView->setParticipants(userIds);
}

void CConferencesDetailPage::setConferenceId(int id)
{
    m_nConferenceId = id;
}

void CConferencesDetailPage::retranslate()
{
    m_pUi->retranslateUi(this);
}

void CConferencesDetailPage::updateDpi(double scale)
{
    m_fStretchFactor = scale > 0 ? scale : 1.0;
    const double s = m_fStretchFactor;
    // The sheet is emptied before setStyleSheetByScale loads the one for the new scale.
    setStyleSheet(QString());
    setStyleSheetByScale(QStringLiteral(":/resources/qss/conferences-detail-page"));
    conferencesBackIcon(m_pUi->back_Btn, s);
    const struct
    {
        QToolButton *button;
        const char *image;
    } actions[] = {{m_pUi->tBtn_edit, ":/resources/images/conferences/icon_edit.png"},
                   {m_pUi->tBtn_callnow, ":/resources/images/conferences/icon_immediate.png"},
                   {m_pUi->tBtn_editdelete, ":/resources/images/conferences/icon_delete.png"},
                   {m_pUi->tBtn_confjoin, ":/resources/images/conferences/icon_join.png"},
                   {m_pUi->tBtn_delete, ":/resources/images/conferences/icon_end.png"}};
    // The same thresholds as the list rows: scale 1 gives 44, 1.5 gives 66, and 2 or more gives
    // 88.
    const int side = s <= 1 ? 44 : s < 2 ? 66 : 88;
    for (const auto &action : actions) {
        action.button->setIcon(QIcon(conferencesImage(QLatin1String(action.image), s)));
        action.button->setIconSize(QSize(side, side));
    }
    // The grid is rescaled with the same scale, so its delegate reloads its images to match.
    m_pUi->tableView->updateDpi(s);
}

void CConferencesDetailPage::slot_Edit_clicked()
{
    // Each of these slots attaches the id last given to setConferenceId.
    emit signal_Edit_clicked(m_nConferenceId);
}

void CConferencesDetailPage::slot_CallNow_clicked()
{
    emit signal_CallNow_clicked(m_nConferenceId);
}

void CConferencesDetailPage::slot_DeleteEdit_clicked()
{
    emit signal_DeleteEdit_clicked(m_nConferenceId);
}

void CConferencesDetailPage::slot_ConfJoin_clicked()
{
    emit signal_ConfJoin_clicked(m_nConferenceId);
}

void CConferencesDetailPage::slot_Delete_clicked()
{
    emit signal_Delete_clicked(m_nConferenceId);
}

void CConferencesDetailPage::paintEvent(QPaintEvent *)
{
    // All painting of the page is left to paintStyledBackground.
    kd_app::views::paintStyledBackground(this);
}
