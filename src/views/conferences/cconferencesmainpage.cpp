/*
 * Shows the first meetings page and forwards what the user does on it, acting on nothing itself.
 * The constructor routes each tile's click, the join button and every list row signal out as this
 * page's own signals; list signals keep the row index the list gives. setConferences and
 * setListUnread share one state, the reason the last read failed: a successful read always clears
 * it, and retranslate rebuilds the failure line from it. setMyRoomId must come before a join
 * press, since the join signal carries the number it stored.
 */
#include "cconferencesmainpage.h"

#include "models/cloginmanager.h"
#include "ui_cconferencesmainpage.h"
#include "views/base/cstyledbackground.h"
#include "views/conferences/cconferenceslistwidget.h"
#include "views/conferences/cconferencestoolbtn.h"

CConferencesMainPage::CConferencesMainPage(QWidget *parent)
    : CBaseWgt(parent), m_pUi(std::make_unique<Ui::CConferencesMainPage>())
{
    m_pUi->setupUi(this);
    m_pUi->myroom_widget->setType(CConferencesToolBtn::MyRoom);
    m_pUi->schedule_widget->setType(CConferencesToolBtn::Schedule);
    m_pUi->join_widget->setType(CConferencesToolBtn::Join);
    connect(m_pUi->myroom_widget, &CConferencesToolBtn::signal_clicked, this,
            &CConferencesMainPage::signal_myroom_clicked);
    connect(m_pUi->schedule_widget, &CConferencesToolBtn::signal_clicked, this,
            &CConferencesMainPage::signal_schedule_clicked);
    connect(m_pUi->join_widget, &CConferencesToolBtn::signal_clicked, this, &CConferencesMainPage::signal_join_clicked);
    connect(m_pUi->pBtn_confjoin, &QPushButton::clicked, this, &CConferencesMainPage::slot_ConfJoin_clicked);
    CConferencesListWidget *list = m_pUi->listWidget;
    connect(list, &CConferencesListWidget::signal_MeetingDetail_clicked, this,
            &CConferencesMainPage::signal_MeetingDetail_clicked);
    connect(list, &CConferencesListWidget::signal_Join_clicked, this, &CConferencesMainPage::signal_Join_clicked);
    connect(list, &CConferencesListWidget::signal_Delete_clicked, this, &CConferencesMainPage::signal_Delete_clicked);
    connect(list, &CConferencesListWidget::signal_Edit_clicked, this, &CConferencesMainPage::signal_Edit_clicked);
    connect(list, &CConferencesListWidget::signal_DeleteEdit_clicked, this,
            &CConferencesMainPage::signal_DeleteEdit_clicked);
    // The own-room tile and the failure line start hidden; showListUnread alone shows the line
    // again.
    m_pUi->myroom_widget->hide();
    m_pUi->label_listUnread->hide();
}

CConferencesMainPage::~CConferencesMainPage() = default;

CConferencesListWidget *CConferencesMainPage::listWidget() const
{
    return m_pUi->listWidget;
}

void CConferencesMainPage::setConferences(const QList<ucmconferenceData> &conferences)
{
    // The signed-in user's id lets the list tell each meeting's rows apart by whether that user
    // created it.
    m_pUi->listWidget->setConferences(conferences,
                                      kd_app::models::CLoginManager::getInstance().getLoginUserInfo().userId);
    // A read that worked clears any earlier failure line.
    setListUnread(QString());
}

void CConferencesMainPage::setListUnread(const QString &reason)
{
    m_strListUnreadReason = reason;
    showListUnread();
}

QString CConferencesMainPage::listUnreadText() const
{
    // A hidden line reports an empty text, even if the label still holds an older one.
    return m_pUi->label_listUnread->isHidden() ? QString() : m_pUi->label_listUnread->text();
}

void CConferencesMainPage::showListUnread()
{
    QLabel *label = m_pUi->label_listUnread;
    // An empty reason means nothing failed: the line is hidden and emptied.
    if (m_strListUnreadReason.isEmpty()) {
        label->hide();
        label->clear();
        return;
    }
    // Only the fixed sentence is translated; the reason is shown exactly as it was given.
    label->setText(tr("The meetings list could not be read.") + QLatin1Char('\n') + m_strListUnreadReason);
    label->show();
}

void CConferencesMainPage::setMyRoomId(const QString &number)
{
    // Kept so that slot_ConfJoin_clicked can send the number later.
    m_strMyRoomId = number;
    m_pUi->label_meetingid_value->setText(number);
}

void CConferencesMainPage::retranslate()
{
    m_pUi->retranslateUi(this);
    m_pUi->myroom_widget->retranslate();
    m_pUi->schedule_widget->retranslate();
    m_pUi->join_widget->retranslate();
    m_pUi->listWidget->retranslate();
    // Rebuilds the failure line after retranslateUi, so its fixed sentence follows the new
    // language.
    showListUnread();
}

void CConferencesMainPage::updateDpi(double scale)
{
    // A zero or negative scale falls back to 1.0, so no tile or row is sized to nothing.
    m_fStretchFactor = scale > 0 ? scale : 1.0;
    setStyleSheet(QString());
    setStyleSheetByScale(QStringLiteral(":/resources/qss/conferences-main-page"));
    for (CConferencesToolBtn *tile : {m_pUi->myroom_widget, m_pUi->schedule_widget, m_pUi->join_widget}) {
        tile->updateDpi(m_fStretchFactor);
    }
    // The list keeps this factor and gives it to row widgets it makes later.
    m_pUi->listWidget->updateDpi(m_fStretchFactor);
}

void CConferencesMainPage::slot_ConfJoin_clicked()
{
    emit signal_ConfJoin_clicked(m_strMyRoomId);
}

void CConferencesMainPage::paintEvent(QPaintEvent *)
{
    kd_app::views::paintStyledBackground(this);
}
