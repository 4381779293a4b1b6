#include "cwebpageform.h"

namespace kd_app {
namespace views {

CWebPageForm::CWebPageForm(QWidget *parent) : CBaseWgt(parent)
{
}

CWebPageForm::~CWebPageForm() = default;

} // namespace views
} // namespace kd_app
