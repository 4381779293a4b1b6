#pragma once

#include <functional>

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "views/base/alertdlg.h"

// Answers the next message boxes that are shown, so that a test of a window
// that asks something never waits for a user. Keep one alive for as long as
// boxes may appear:
//
//     CAlertAnswerer answerer(QMessageBox::Yes);
//     window.deleteEverything(); // asks, gets Yes
//
// A button the box does not have, or QMessageBox::NoButton, closes the box
// instead, which a box reports as Cancel. Every box answered is counted, with
// its text, for the test to check what was asked.
class CAlertAnswerer : public QObject
{
public:
    explicit CAlertAnswerer(QMessageBox::StandardButton answer, int times = 1) : m_answer(answer), m_nRemaining(times)
    {
        qApp->installEventFilter(this);
    }

    ~CAlertAnswerer() override { qApp->removeEventFilter(this); }

    int answered() const { return m_texts.size(); }
    QStringList texts() const { return m_texts; }
    QStringList titles() const { return m_titles; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<kd_app::views::AlertDlg *>(watched);
        if (box && event->type() == QEvent::Show && m_nRemaining > 0) {
            --m_nRemaining;
            const QPointer<kd_app::views::AlertDlg> target(box);
            // Answer from the box's own event loop, once it runs.
            QTimer::singleShot(0, this, [this, target] { answer(target); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void answer(kd_app::views::AlertDlg *box)
    {
        if (!box) {
            return;
        }
        QLabel *content = box->findChild<QLabel *>("m_alertContent");
        m_texts << (content ? content->text() : QString());
        QLabel *title = box->findChild<QLabel *>("m_title");
        m_titles << (title ? title->text() : QString());
        QDialogButtonBox *buttons = box->buttonBox();
        QPushButton *button = buttons ? buttons->button(QDialogButtonBox::StandardButton(int(m_answer))) : nullptr;
        if (button && m_answer != QMessageBox::NoButton) {
            button->click();
        } else {
            box->close();
        }
    }

    QMessageBox::StandardButton m_answer;
    int m_nRemaining;
    QStringList m_texts;
    QStringList m_titles;
};

// Does something while the next message box asks, as a user who has not yet
// answered it: the step runs from the box's own event loop once it shows.
// A box still open after the step is answered Yes (or OK), so that the test
// goes on; openAfterStep() tells whether it had to be.
class CAlertDuring : public QObject
{
public:
    explicit CAlertDuring(std::function<void()> step) : m_step(std::move(step)) { qApp->installEventFilter(this); }

    ~CAlertDuring() override { qApp->removeEventFilter(this); }

    int asked() const { return m_nAsked; }
    bool stepDone() const { return m_bStepDone; }
    bool openAfterStep() const { return m_bOpenAfterStep; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<kd_app::views::AlertDlg *>(watched);
        if (box && event->type() == QEvent::Show && m_nAsked++ == 0) {
            const QPointer<kd_app::views::AlertDlg> target(box);
            QTimer::singleShot(0, this, [this, target] { runStep(target); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void runStep(kd_app::views::AlertDlg *box)
    {
        const QPointer<kd_app::views::AlertDlg> target(box);
        m_step();
        m_bStepDone = true;
        m_bOpenAfterStep = target && target->isVisible();
        if (!m_bOpenAfterStep) {
            return;
        }
        QDialogButtonBox *buttons = target->buttonBox();
        QPushButton *yes = buttons ? buttons->button(QDialogButtonBox::Yes) : nullptr;
        QPushButton *ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
        if (yes || ok) {
            (yes ? yes : ok)->click();
        } else {
            target->close();
        }
    }

    std::function<void()> m_step;
    int m_nAsked = 0;
    bool m_bStepDone = false;
    bool m_bOpenAfterStep = false;
};
