/*
 * Matches query names in any case: names() asks only whether one is there, while of() gives a
 * value just for a name present once, in the case asked.
 */
#include "http/csolequeryvalue.h"

#include <strings.h>

#include <httplib.h>

namespace confserver {

QString CSoleQueryValue::of(const httplib::Request &request, const char *name)
{
    const std::string *value = nullptr;
    for (const auto &param : request.params) {
        if (strcasecmp(param.first.c_str(), name) != 0) {
            continue;
        }
        // E.g. asked for id, ?ID=1 or ?id=1&id=2 give an empty string.
        if (value || param.first != name) {
            return QString();
        }
        value = &param.second;
    }
    return value ? QString::fromStdString(*value) : QString();
}

bool CSoleQueryValue::names(const httplib::Request &request, const char *name)
{
    for (const auto &param : request.params) {
        if (strcasecmp(param.first.c_str(), name) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace confserver
