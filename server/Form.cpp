#include "Form.h"

#include "app/Utilities.h"

namespace server {

namespace {

// Reasons end up in answers and log lines: a name is quoted only when it looks like one of ours
// (lower-case letters, digits and "_"), never when it might be somebody's token sent in the wrong place.
std::string quotedName(const std::string& name) {
    if (name.size() > 24) return "a field";
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return "a field";
    }
    return "the field \"" + name + "\"";
}

}  // namespace

std::optional<Form> Form::parse(std::string_view text, std::string* reason) {
    auto refuse = [&](std::string why) -> std::optional<Form> {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
    Form form;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view pair = text.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        if (form._fields.size() == MAX_FIELDS) return refuse("more than " + std::to_string(MAX_FIELDS) + " fields");
        const size_t equals = pair.find('=');
        Field field;
        field.name = uriDecode(std::string(pair.substr(0, equals)));
        if (equals != std::string_view::npos) field.value = uriDecode(std::string(pair.substr(equals + 1)));
        if (field.name.empty()) return refuse("a field without a name");
        if (field.name.size() > MAX_NAME_BYTES) return refuse("a field name longer than 64 bytes");
        if (form.find(field.name)) return refuse(quotedName(field.name) + " is given twice");
        form._fields.push_back(std::move(field));
    }
    return form;
}

const std::string* Form::find(std::string_view name) const {
    for (const Field& field : _fields) {
        if (field.name == name) return &field.value;
    }
    return nullptr;
}

}  // namespace server
