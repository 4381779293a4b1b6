#pragma once

#include "views/web/cwebpageform.h"

namespace kd_app {
namespace views {

class CWebBrowserLoadFailedForm;

// The page of a program whose web views module could not be loaded: the
// load failure cover, whose "Reload" tries the module again and reports
// what it found.
class CWebPageUnavailableForm : public CWebPageForm
{
    Q_OBJECT

public:
    explicit CWebPageUnavailableForm(QWidget *parent);
    ~CWebPageUnavailableForm() override;

    void updatePage() override {}
    void releaseCurrentPage() override {}
    void stopWeb() override {}
    void clearConfListCache() override {}
    void updateDpi(double scale) override;
    QWebEngineView *webView() const override { return nullptr; }
    CWebPageEngineCustomization *currentPage() const override { return nullptr; }

    CWebBrowserLoadFailedForm *loadFailedForm() const { return m_pLoadFailedForm; }

private:
    CWebBrowserLoadFailedForm *m_pLoadFailedForm = nullptr;
};

} // namespace views
} // namespace kd_app
