/*
 * Fills in and reads back the form that schedules a new meeting or edits an existing one. setMode
 * chooses the header and whether the fields are reset, so it must come before setTitle, which
 * words the title by mode. The setters load a meeting, and the getters return trimmed text and
 * times in milliseconds since the epoch. The duration the server sent is held and returned
 * unchanged until the user changes the duration editor. setWaiting locks the schedule button while
 * a request is pending.
 */
#include "cconferencesschedulepage.h"

#include <QDateTime>
#include <QRegExpValidator>

#include "helpers/clogformat.h"
#include "models/cmeetingrules.h"
#include "ui_cconferencesschedulepage.h"
#include "views/base/cstyledbackground.h"
#include "views/conferences/cconferencesimages.h"
#include "views/conferences/cconferencesschedulecalendar.h"

using kd_app::models::CMeetingRules;

namespace {

constexpr int kDefaultDurationMinutes = 60;

} // namespace

CConferencesSchedulePage::CConferencesSchedulePage(QWidget *parent)
    : CBaseWgt(parent), m_pUi(std::make_unique<Ui::CConferencesSchedulePage>()),
      m_pCalendar(std::make_unique<CConferencesScheduleCalendar>())
{
    m_pUi->setupUi(this);
    m_pUi->tableView->initView();
    // A longer title would only be refused by the server.
    m_pUi->lineEdit_meetingtitle->setMaxLength(CMeetingRules::kLongestTitle);
    // The password may only be digits, up to twelve of them, and may be empty.
    m_pUi->lineEdit_password->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("^[0-9]{0,12}$"), Qt::CaseSensitive), m_pUi->lineEdit_password));
    // The page owns the calendar; the date editor only shows it.
    m_pUi->dateEdit->setCalendarWidget(m_pCalendar.get());
    connect(m_pUi->back_Btn, &QToolButton::clicked, this, &CConferencesSchedulePage::signal_back_clicked);
    connect(m_pUi->pBtn_schedule, &QPushButton::clicked, this, &CConferencesSchedulePage::signal_schedule_clicked);
    connect(m_pUi->tableView, &CConferencestableview::signal_addusers, this, &CConferencesSchedulePage::slot_addusers);
    // Any change of the duration, whether typed or set from code, drops the duration held from the
    // server.
    connect(m_pUi->timeEdit_duration, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this] { m_nHeldDuration = -1; });
    showHeader();
}

// The calendar goes before the editor's pop-up that shows it, which lets go
// of it then.
CConferencesSchedulePage::~CConferencesSchedulePage() = default;

CConferencestableview *CConferencesSchedulePage::participantsGrid() const
{
    return m_pUi->tableView;
}

void CConferencesSchedulePage::showHeader()
{
    // Any other mode leaves the header as it was.
    if (m_nMode == NewMeeting) {
        m_pUi->label->setText(tr("Schedule meeting"));
    } else if (m_nMode == EditMeeting) {
        m_pUi->label->setText(tr("Edit meeting"));
    }
}

void CConferencesSchedulePage::setMode(int mode)
{
    KD_LOG << "mode:" << mode;
    m_nMode = mode;
    if (mode == NewMeeting) {
        showHeader();
        // Only a new meeting is reset; an edited one keeps the fields the setters fill in.
        resetForNewMeeting();
    } else if (mode == EditMeeting) {
        showHeader();
        m_pUi->widget_meetingid->show();
        m_pUi->checkBox_now->setChecked(false);
    }
}

void CConferencesSchedulePage::resetForNewMeeting()
{
    // The first allowed start after now is also the earliest date, so days before it cannot be
    // picked.
    const QDateTime start = CMeetingRules::nextStart(currentDateTime());
    m_pUi->dateEdit->setMinimumDate(start.date());
    m_pUi->dateEdit->setDate(start.date());
    m_pUi->timeEdit->setTime(start.time());
    // This setValue clears m_nHeldDuration through the valueChanged handler; the next line clears
    // it again in case the value did not change.
    m_pUi->timeEdit_duration->setValue(kDefaultDurationMinutes);
    m_nHeldDuration = -1;
    m_pUi->lineEdit_password->clear();
    m_pUi->plainTextEdit_description->clear();
    m_pUi->widget_meetingid->hide();
    m_pUi->checkBox_now->setChecked(false);
}

void CConferencesSchedulePage::setTitle(const QString &name)
{
    if (m_nMode == NewMeeting) {
        m_pUi->lineEdit_meetingtitle->setText(name + tr("'s meeting"));
    } else if (m_nMode == EditMeeting) {
        m_pUi->lineEdit_meetingtitle->setText(name);
    }
}

void CConferencesSchedulePage::setStartTime(qint64 ms)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(ms);
    // A meeting that started before today keeps its date: an untouched start
    // goes back to the server as it came.
    m_pUi->dateEdit->setMinimumDate(qMin(QDate::currentDate(), start.date()));
    m_pUi->dateEdit->setDate(start.date());
    m_pUi->timeEdit->setTime(start.time());
}

void CConferencesSchedulePage::setDuration(qint64 ms)
{
    // Whole minutes only, held within the editor's range. The range is applied here, and the
    // editor's own minimum clamps it again.
    m_pUi->timeEdit_duration->setValue(
        int(qBound<qint64>(0, ms / CMeetingRules::kMinuteMs, m_pUi->timeEdit_duration->maximum())));
    // Until the user changes it, the duration goes back as it came, parts of
    // a minute included.
    m_nHeldDuration = ms;
}

void CConferencesSchedulePage::setNumericId(int numericId)
{
    m_pUi->lineEdit_meetingid->setText(QString::number(numericId));
}

void CConferencesSchedulePage::setPassword(const QString &password)
{
    m_pUi->lineEdit_password->setText(password);
}

void CConferencesSchedulePage::setDescription(const QString &description)
{
    m_pUi->plainTextEdit_description->setPlainText(description);
}

void CConferencesSchedulePage::setParticipants(const QList<int> &userIds)
{
    m_pUi->tableView->setParticipants(userIds);
}

void CConferencesSchedulePage::setConferenceId(int id)
{
    m_nConferenceId = id;
}

QString CConferencesSchedulePage::getTitle() const
{
    return m_pUi->lineEdit_meetingtitle->text().trimmed();
}

qint64 CConferencesSchedulePage::getStartTime() const
{
    // Date and time are read as local time.
    return QDateTime(m_pUi->dateEdit->date(), m_pUi->timeEdit->time()).toMSecsSinceEpoch();
}

qint64 CConferencesSchedulePage::getDuration() const
{
    if (m_nHeldDuration >= 0) {
        return m_nHeldDuration;
    }
    // Reached once the user has changed the duration, or for a new meeting.
    return qint64(m_pUi->timeEdit_duration->value()) * CMeetingRules::kMinuteMs;
}

QString CConferencesSchedulePage::getPassword() const
{
    return m_pUi->lineEdit_password->text().trimmed();
}

QString CConferencesSchedulePage::getDescription() const
{
    return m_pUi->plainTextEdit_description->toPlainText().trimmed();
}

QList<int> CConferencesSchedulePage::getParticipants() const
{
    return m_pUi->tableView->getUserIds();
}

int CConferencesSchedulePage::getNumericId() const
{
    // Empty or non-numeric text gives 0.
    return m_pUi->lineEdit_meetingid->text().toInt();
}

void CConferencesSchedulePage::retranslate()
{
    // retranslateUi puts back the form's default texts, so the header and the button's waiting
    // text are applied again after it.
    m_pUi->retranslateUi(this);
    m_pCalendar->applyLanguage();
    showHeader();
    showWaiting();
}

void CConferencesSchedulePage::setWaiting(bool waiting)
{
    m_bWaiting = waiting;
    showWaiting();
}

void CConferencesSchedulePage::showWaiting()
{
    m_pUi->pBtn_schedule->setEnabled(!m_bWaiting);
    // The button is disabled while waiting, so a second press cannot send the same change twice.
    m_pUi->pBtn_schedule->setText(m_bWaiting ? tr("Waiting...") : tr("Schedule"));
}

void CConferencesSchedulePage::updateDpi(double scale)
{
    m_fStretchFactor = scale > 0 ? scale : 1.0;
    const double s = m_fStretchFactor;
    setStyleSheet(QString());
    setStyleSheetByScale(QStringLiteral(":/resources/qss/conferences-schedule-page"));
    m_pUi->tableView->updateDpi(s);
    m_pUi->dateEdit->updateDpi(s);
    m_pUi->timeEdit->updateDpi(s);
    m_pUi->timeEdit_duration->updateDpi(s);
    // The calendar has a fixed pop-up size that grows with the scale: at 1.5 it is 450 by 375.
    m_pCalendar->setFixedSize(int(300 * s), int(250 * s));
    conferencesBackIcon(m_pUi->back_Btn, s);
}

// setupUi connects this slot to the check box by its name. Checking it puts the current date and
// time into the editors and locks them. Unchecking unlocks them and keeps the date and time
// already filled in.
void CConferencesSchedulePage::on_checkBox_now_toggled(bool checked)
{
    if (checked) {
        const QDateTime now = currentDateTime();
        m_pUi->dateEdit->setDate(now.date());
        m_pUi->timeEdit->setTime(now.time());
    }
    m_pUi->dateEdit->setEnabled(!checked);
    m_pUi->timeEdit->setEnabled(!checked);
}

void CConferencesSchedulePage::slot_addusers()
{
    // Sends the participants already chosen, so the picker can start from them.
    emit signal_adduser_clicked(m_pUi->tableView->getUserIds());
}

QDateTime CConferencesSchedulePage::currentDateTime() const
{
    // setMode and the "now" check box both take the current time from here.
    return QDateTime::currentDateTime();
}

void CConferencesSchedulePage::paintEvent(QPaintEvent *)
{
    kd_app::views::paintStyledBackground(this);
}
