#pragma once

#include <optional>
#include <string>

namespace kavlo {

inline constexpr char kLanguageValueName[] = "Number of language";

// The per-user "Number of language" value.
class LanguageStore {
public:
    virtual ~LanguageStore() = default;
    // The stored value in its text form, or nullopt when there is none (or the store cannot be
    // opened). Opening creates the store's key when it is missing.
    virtual std::optional<std::string> read() = 0;
    // False when the value could not be written.
    virtual bool write(int languageIndex) = 0;
};

} // namespace kavlo
