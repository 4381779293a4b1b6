/*
 * Join-form rules, shared as static functions over a CJoinConfFields set of widgets. They set up
 * the number combo, set the texts, which depend on whether audio-only calls are disabled, fill in
 * the recent numbers and load the two switch-off choices from the user configuration. The join
 * itself stores the choices, applies them and dials, in that order.
 */
#include "cjoinconfrules.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "helpers/cappconfigutils.h"
#include "helpers/clogformat.h"
#include "helpers/cuserconfigutils.h"
#include "models/ccallcontroller.h"
#include "views/home/cjoinconfcombo.h"

namespace kd_app {
namespace views {

using helpers::CAppConfigUtils;
using helpers::CUserConfigUtils;
using models::CCallController;

void CJoinConfRules::setUpNumberField(const CJoinConfFields &fields, QWidget *form)
{
    fields.number->initLineEdit();
    fields.number->lineEdit()->setAlignment(Qt::AlignCenter);
    // The list view has the form as its parent, so it is deleted with the form.
    fields.number->setView(new QListView(form));
}

void CJoinConfRules::retranslate(const CJoinConfFields &fields)
{
    fields.number->setPlaceholderText(tr("Input meeting ID"));
    // The check boxes are resized to their size hints, which follow the texts set by the generated
    // retranslation.
    fields.micOff->adjustSize();
    fields.cameraOff->adjustSize();
    // With audio-only calls disabled, only the video button is visible and it reads "Join"; the
    // audio button's text is left as it was.
    if (CAppConfigUtils::instance().isDisableAudioOnlyCall()) {
        fields.videoJoin->setText(tr("Join"));
        return;
    }
    fields.videoJoin->setText(tr("Video Join"));
    fields.audioJoin->setText(tr("Audio Join"));
}

void CJoinConfRules::hideAudioChoicesIfDisabled(const CJoinConfFields &fields)
{
    if (CAppConfigUtils::instance().isDisableAudioOnlyCall()) {
        fields.audioJoin->hide();
        fields.cameraOff->hide();
    }
}

void CJoinConfRules::fillHistory(const CJoinConfFields &fields, const QStringList &numbers)
{
    CJoinConfCombo *combo = fields.number;
    combo->clear();
    for (const QString &number : numbers) {
        combo->addItem(number);
    }
    // Text already in the field is kept; only an empty field gets the first entry, e.g. "123" from
    // the list "123", "456".
    if (combo->currentText().isEmpty() && combo->count() > 0) {
        combo->setCurrentIndex(0);
    }
}

void CJoinConfRules::loadChoices(const CJoinConfFields &fields)
{
    const CUserConfigUtils *config = CUserConfigUtils::getInstance();
    fields.micOff->setChecked(config->isDisableMicOnJoinConf());
    fields.cameraOff->setChecked(config->isDisableCameraOnJoinConf());
}

bool CJoinConfRules::join(const CJoinConfFields &fields, bool isAudioOnly)
{
    // Trimmed, so " 123 " dials "123" and a field holding only spaces counts as empty.
    const QString number = fields.number->currentText().trimmed();
    if (number.isEmpty()) {
        KD_LOG << "Empty conf id";
        return false;
    }
    // A partly checked box counts as not checked.
    const bool micOff = fields.micOff->checkState() == Qt::Checked;
    const bool cameraOff = fields.cameraOff->checkState() == Qt::Checked;
    CUserConfigUtils *config = CUserConfigUtils::getInstance();
    // Stored before applyJoinChoices and dialOut run; the third argument of dialOut is the video
    // flag, so an audio join passes false.
    config->setDisableCameraOnJoinConf(cameraOff);
    config->setDisableMicOnJoinConf(micOff);
    CCallController::applyJoinChoices();
    CCallController::getInstance().dialOut(number, fields.password->text(), !isAudioOnly, QString());
    return true;
}

} // namespace views
} // namespace kd_app
