#pragma once
// Fields of the configuration records. Every field has a getter of its own name and a setter
// "set" + the name capitalised (`nport()`, `setNport()`), which the rest of the client calls.
// Texts, lists and sub-records can be absent, which is not the same as empty: a missing element
// leaves its list absent, a missing attribute gives the empty text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Keyed archiving of the records (config/Archiving.h).
class ArchiveEncoder;
class ArchiveDecoder;

using OptionalText = std::optional<std::string>;
// The text, or the empty text where it is absent.
inline std::string textOf(const OptionalText& text) {
    return text.value_or("");
}
template <class T>
using OptionalList = std::optional<std::vector<T>>;

// Declares a field `name_` with `name()` (const and mutable) and `setter(value)`.
// The trailing argument, when given, is the field's initial value.
#define HVMB_PROPERTY(Type, name, setter, ...) \
public:                                        \
    const Type& name() const {                 \
        return name##_;                        \
    }                                          \
    Type& name() {                             \
        return name##_;                        \
    }                                          \
    void setter(Type value) {                  \
        name##_ = std::move(value);            \
    }                                          \
                                               \
private:                                       \
    Type name##_{__VA_ARGS__};
