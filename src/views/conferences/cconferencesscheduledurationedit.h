#pragma once

#include <QSpinBox>

#include "views/conferences/cconferenceseditoricon.h"

// The schedule page's duration editor: hours and minutes as "HH:mm", from
// 00:01 to 24:00, as long as the server lets a meeting last (a time-of-day
// editor stops at 23:59, short of a whole day). Its value is in minutes;
// the arrows step the hours while the cursor is in them, else the minutes.
// A duration typed without its colon or with a part missing ("2400", "1:5")
// is completed when the field is left, one out of range brought within it.
class CConferencesScheduleDurationEdit : public QSpinBox
{
    Q_OBJECT

public:
    explicit CConferencesScheduleDurationEdit(QWidget *parent = nullptr);
    ~CConferencesScheduleDurationEdit() override;

    void updateDpi(double scale);
    void stepBy(int steps) override;

protected:
    QString textFromValue(int minutes) const override;
    int valueFromText(const QString &text) const override;
    QValidator::State validate(QString &text, int &position) const override;
    void fixup(QString &text) const override;

private:
    CConferencesEditorIcon m_icon;
};
