#include "cwebpageunavailableform.h"

#include <QVBoxLayout>

#include "helpers/clogformat.h"
#include "views/web/cwebbrowserloadfailedform.h"
#include "views/web/cwebviewsmodule.h"

namespace kd_app {
namespace views {

CWebPageUnavailableForm::CWebPageUnavailableForm(QWidget *parent)
    : CWebPageForm(parent), m_pLoadFailedForm(new CWebBrowserLoadFailedForm(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pLoadFailedForm);
    // A module missing now stays missing until the program is installed
    // again: "Reload" only says so in the log once more.
    connect(m_pLoadFailedForm, &CWebBrowserLoadFailedForm::signal_reload, this,
            [] { CWebViewsModule::load(CWebViewsModule::defaultPath()); });
}

CWebPageUnavailableForm::~CWebPageUnavailableForm() = default;

void CWebPageUnavailableForm::updateDpi(double scale)
{
    m_pLoadFailedForm->updateDpi(scale);
}

} // namespace views
} // namespace kd_app
