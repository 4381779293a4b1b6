/*
 * Fills one row of the meetings list from a meeting record and keeps its look in step with the
 * meeting's kind, its owner, the display scale and any change still waiting for the server.
 * setConference stores the kind, the not-mine flag and the record first, because retranslate,
 * showKind and showWaiting all read those fields, and it ends with updateDpi at the current scale.
 * updateDpi sets margins, spacing and button sizes, and applyStyles rebuilds the single style
 * sheet only when the scale or the kind differs from the one it was last built for. The four
 * buttons and a left press on the row itself are passed on as signals.
 */
#include "cconferenceitemwidget.h"

#include <QDateTime>
#include <QMouseEvent>

#include "models/cmeetingrules.h"
#include "models/cserverchange.h"
#include "ui_cconferenceitemwidget.h"
#include "views/conferences/cconferencesimages.h"

using kd_app::models::CMeetingRules;

namespace {

QString badgeColour(int kind)
{
    switch (kind) {
    case CMeetingRules::Scheduled:
        return QStringLiteral("#4381ff");
    case CMeetingRules::Ongoing:
        return QStringLiteral("#28c983");
    case CMeetingRules::Fixed:
        return QStringLiteral("#ff9932");
    default:
        return QStringLiteral("%1");
    }
}

// Sizes by scale: up to 1, above 1 and below 2, from 2.
int byScale(double scale, int one, int oneAndHalf, int two)
{
    // Scale 1 or less picks one, 1.25 or 1.5 picks oneAndHalf, and 2 or more picks two; so
    // byScale(1.5, 12, 18, 24) gives 18.
    return scale <= 1 ? one : scale < 2 ? oneAndHalf : two;
}

} // namespace

CConferenceItemWidget::CConferenceItemWidget(QWidget *parent)
    : QWidget(parent), m_pUi(std::make_unique<Ui::CConferenceItemWidget>())
{
    m_pUi->setupUi(this);
    connect(m_pUi->pBtn_join, &QPushButton::clicked, this, &CConferenceItemWidget::signal_Join_clicked);
    // The end button sends signal_Delete_clicked and the delete button sends
    // signal_DeleteEdit_clicked.
    connect(m_pUi->pBtn_end, &QPushButton::clicked, this, &CConferenceItemWidget::signal_Delete_clicked);
    connect(m_pUi->pBtn_edit, &QPushButton::clicked, this, &CConferenceItemWidget::signal_Edit_clicked);
    connect(m_pUi->pBtn_delete, &QPushButton::clicked, this, &CConferenceItemWidget::signal_DeleteEdit_clicked);
}

CConferenceItemWidget::~CConferenceItemWidget() = default;

void CConferenceItemWidget::setConference(int kind, int notMine, const ucmconferenceData &conference)
{
    m_nKind = kind;
    m_nNotMine = notMine;
    m_conference = conference;
    Ui::CConferenceItemWidget &ui = *m_pUi;
    ui.label_name->setText(conference.name);
    // The start is shown in local time. For a Fixed meeting, showKind clears this text again, so
    // it has to be set before showKind runs.
    ui.label_time->setText(QDateTime::fromMSecsSinceEpoch(conference.startTime).toString("yyyy/MM/dd hh:mm"));
    ui.label_meetingid->setText(QString::number(conference.numericId));
    ui.label_applicant->setText(conference.applicantDisplayName);
    retranslate();
    showKind();
    showWaiting();
    for (QLabel *label :
         std::initializer_list<QLabel *>{ui.label_name, ui.label_time, ui.label_meetingid, ui.label_applicant}) {
        label->adjustSize();
    }
    // This runs last so the sizes and the sheet match the kind just set. applyStyles rebuilds the
    // sheet only if the kind or the scale changed.
    updateDpi(m_fScale);
}

void CConferenceItemWidget::showKind()
{
    Ui::CConferenceItemWidget &ui = *m_pUi;
    struct Buttons
    {
        bool join, end, edit, remove;
    };
    Buttons shown{};
    switch (m_nKind) {
    case CMeetingRules::Scheduled:
        shown = {false, false, true, true};
        break;
    case CMeetingRules::Ongoing:
        shown = {true, true, false, false};
        break;
    case CMeetingRules::Fixed:
        shown = {true, false, false, false};
        ui.label_time->clear();
        break;
    // For an unknown kind, button visibility is left as it was, and that includes skipping the
    // not-mine hiding below.
    default:
        return;
    }
    ui.pBtn_join->setVisible(shown.join);
    ui.pBtn_end->setVisible(shown.end);
    ui.pBtn_edit->setVisible(shown.edit);
    ui.pBtn_delete->setVisible(shown.remove);
    // Only the value 1 hides anything. Join always stays as the kind set it, so an Ongoing meeting
    // that is not mine keeps the join button alone.
    if (m_nNotMine == 1) {
        ui.pBtn_end->hide();
        ui.pBtn_edit->hide();
        ui.pBtn_delete->hide();
    }
}

void CConferenceItemWidget::retranslate()
{
    Ui::CConferenceItemWidget &ui = *m_pUi;
    switch (m_nKind) {
    case CMeetingRules::Scheduled:
        ui.label_kind->setText(tr("Schedule"));
        break;
    case CMeetingRules::Ongoing:
        ui.label_kind->setText(tr("Ongoing"));
        break;
    case CMeetingRules::Fixed:
        ui.label_kind->setText(tr("Fixed"));
        break;
    // For an unknown kind, the badge keeps whatever text it had before.
    default:
        break;
    }
    ui.label_time_title->setText(tr("Time:"));
    ui.label_meetingid_title->setText(tr("Meeting ID:"));
    ui.label_applicant_title->setText(tr("Applicant:"));
    ui.label_waiting->setText(tr("Waiting..."));
    for (QLabel *label :
         {ui.label_kind, ui.label_time_title, ui.label_meetingid_title, ui.label_applicant_title, ui.label_waiting}) {
        label->adjustSize();
    }
}

void CConferenceItemWidget::showWaiting()
{
    using kd_app::models::CServerChange;
    // A non-null pending change for this meeting's id means an edit, end or delete has been sent
    // and no answer has come back yet.
    const bool waiting = CServerChange::pending(CServerChange::meeting(m_conference.id)) != nullptr;
    const QString why = waiting ? tr("Waiting for the server's answer") : QString();
    // Join is left out of this list, so it stays pressable while waiting. An empty tip clears the
    // earlier one once the answer has come.
    for (QPushButton *button : {m_pUi->pBtn_end, m_pUi->pBtn_edit, m_pUi->pBtn_delete}) {
        button->setEnabled(!waiting);
        button->setToolTip(why);
    }
    m_pUi->label_waiting->setVisible(waiting);
}

void CConferenceItemWidget::updateDpi(double scale)
{
    // A zero or negative scale falls back to 1.0. int() truncates, so at 1.25 a 10px margin
    // becomes 12 and a button becomes 30 by 30.
    m_fScale = scale > 0 ? scale : 1.0;
    const double s = m_fScale;
    Ui::CConferenceItemWidget &ui = *m_pUi;
    ui.horizontalLayout_main->setContentsMargins(int(10 * s), 0, int(10 * s), 0);
    ui.verticalLayout_text->setContentsMargins(0, int(8 * s), 0, int(8 * s));
    ui.horizontalLayout_first->setSpacing(int(10 * s));
    ui.horizontalLayout_second->setSpacing(int(30 * s));
    for (QLayout *pair : {ui.horizontalLayout_time, ui.horizontalLayout_meetingid, ui.horizontalLayout_applicant,
                          ui.horizontalLayout_buttons}) {
        pair->setSpacing(int(10 * s));
    }
    const int button = int(24 * s);
    for (QPushButton *b : {ui.pBtn_join, ui.pBtn_end, ui.pBtn_edit, ui.pBtn_delete}) {
        b->setFixedSize(button, button);
    }
    applyStyles();
    // findChildren also finds nested labels, so every label is resized to the fonts the new sheet
    // gives.
    for (QLabel *label : findChildren<QLabel *>()) {
        label->adjustSize();
    }
}

void CConferenceItemWidget::applyStyles()
{
    // The starting values of 0 and -2 never match a real scale and kind, so the first call always
    // builds the sheet.
    if (qFuzzyCompare(m_fStyledScale, m_fScale) && m_nStyledKind == m_nKind) {
        return;
    }
    m_fStyledScale = m_fScale;
    m_nStyledKind = m_nKind;
    const double s = m_fScale;
    const QString px = QStringLiteral("%1px");
    const QString small = px.arg(byScale(s, 12, 18, 24));
    const QString suffix = conferencesImageSuffix(s);
    const auto button = [&suffix](const char *name, const QString &image) {
        // The image path's %1 takes the suffix from conferencesImageSuffix, and the rule is keyed
        // by the button's object name.
        return QStringLiteral("#%1 { border-image: url(%2); }\n").arg(QLatin1String(name), image.arg(suffix));
    };
    // A row made inside a list that already has its looks gets its labels
    // polished early (a label's size is asked for before this); the row's
    // sheet then reaches them only when the row itself is polished first,
    // so that setting the sheet polishes the row's children again.
    ensurePolished();
    // One sheet for the whole row: a sheet of its own on each label would
    // be parsed and matched once per label, and a list holds thousands of rows.
    setStyleSheet(QStringLiteral("#label_kind { color: white; font-size: %1; background: %5; border-radius: %2; "
                                 "padding-left: %3; padding-right: %3; margin-top: %4; margin-bottom: %4; }\n")
                      .arg(px.arg(byScale(s, 10, 15, 20)), px.arg(byScale(s, 4, 6, 8)), px.arg(byScale(s, 6, 9, 12)),
                           px.arg(byScale(s, 2, 3, 4)), QStringLiteral("%1"))
                      .arg(badgeColour(m_nKind)) +
                  QStringLiteral("#label_name { color: black; font-size: %1; }\n").arg(px.arg(byScale(s, 14, 21, 28))) +
                  QStringLiteral("#label_time_title, #label_meetingid_title, #label_applicant_title, "
                                 "#label_waiting { color: #919191; font-size: %1; }\n")
                      .arg(small) +
                  QStringLiteral("#label_time, #label_meetingid, #label_applicant { color: #313131; font-size: %1; }\n")
                      .arg(small) +
                  button("pBtn_join", QStringLiteral(":/resources/images/conferences/icon_list_meeting%1.png")) +
                  button("pBtn_end", QStringLiteral(":/resources/images/conferences/icon_list_end%1.png")) +
                  button("pBtn_edit", QStringLiteral(":/resources/images/conferences/icon_list_edit%1.png")) +
                  button("pBtn_delete", QStringLiteral(":/resources/images/conferences/icon_list_delete%1.png")));
}

// Presses on the row's buttons are taken by the buttons themselves, so only presses elsewhere on
// the row reach this. The base handler is never called.
void CConferenceItemWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        emit signal_MeetingDetail_clicked();
    }
}
