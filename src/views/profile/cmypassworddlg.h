#pragma once

#include <memory>

#include <QPointer>

#include "models/cpasswordchange.h"
#include "views/profile/cprofiledlg.h"

namespace Ui {
class CMyPasswordDlg;
}

namespace kd_app {
namespace views {

// Changes the signed-in user's password: the old one, the new one and its
// confirmation, checked here (against the server's policy on "CCM" servers,
// a fixed format elsewhere) before the engine is asked. It waits for the
// outcome the server reached, and tells it; closed before that, a box over
// the window in front tells it when it comes.
class CMyPasswordDlg : public CProfileDlg
{
    Q_OBJECT

public:
    explicit CMyPasswordDlg(QWidget *parent);
    ~CMyPasswordDlg() override;

public slots:
    void on_m_pBtnOK_clicked();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void refuse(const QString &text);
    // Waits for the change and tells its outcome while open.
    void follow(models::CPasswordChange *change);
    // While the server is asked: one change at a time, and the user sees it.
    void setWaiting(bool waiting);

    std::unique_ptr<Ui::CMyPasswordDlg> ui;
    QPointer<models::CPasswordChange> m_pChange;
};

} // namespace views
} // namespace kd_app
