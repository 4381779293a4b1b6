#pragma once

#include <memory>

#include "views/base/cbasedlg.h"
#include "views/base/cdpiscaler.h"

namespace Ui {
class CJoinConfDlg;
}

namespace kd_app {
namespace views {

// The modal join dialog: a meeting number (typed, picked from the recent
// ones, or given by the caller), its password, the two switch-off choices and
// the call kind. Its join remembers the choices, sets the devices and dials.
class CJoinConfDlg : public CBaseDlg
{
    Q_OBJECT

public:
    CJoinConfDlg(const QString &number, const QString &password, bool isAudioOnly, QWidget *parent);
    ~CJoinConfDlg() override;

    void joinConf(bool isAudioOnly);
    // The number's meeting wants a password (none was given, or the one
    // given was refused): the number is filled in and fixed, the password
    // field is empty, open for the user, and has the focus. Shown already,
    // the dialog takes the number over from what it showed.
    void askForPassword(const QString &number);
    // The meeting whose password the dialog asks for; empty for a dialog
    // of the user's own (a number typed, picked or given to join).
    QString askedNumber() const;
    // Whether the user has typed a password into it.
    bool holdsPassword() const;

public slots:
    void slotOnVideoJoin();
    void slotOnAudioJoin();
    void slotOnLanguageChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void onDpiChanged() override;

private:
    void fill();
    void showAsked();

    std::unique_ptr<Ui::CJoinConfDlg> ui;
    QString m_qstrNumber;
    QString m_qstrPassword;
    bool m_bIsAudioOnly = false;
    bool m_bAskPassword = false;
    CDpiScaler m_dpiScaler;
    // The fields are filled at the first show: shown again (after a call),
    // they are as the user left them.
    bool m_bFilled = false;
};

} // namespace views
} // namespace kd_app
