#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tesvel::cli {

// A file name with at most one number field, as printf writes an int: %d, %5d (padded with
// spaces) or %05d (with zeros); %% stands for one per cent sign. Read here rather than by
// printf, so that no other conversion in the user's text is ever acted on.
class NameTemplate {
public:
    // The template, or a phrase that follows "name 'TEXT': " and says what is wrong in it.
    static std::variant<NameTemplate, std::string> parse(std::string_view text);

    bool hasField() const { return field_.has_value(); }
    // The name for `number`: the field replaced by it, each %% by %.
    std::string name(int number) const;

    // The widest field a name may ask for; no file system takes a longer name.
    static constexpr int MaxWidth = 255;

    friend bool operator==(const NameTemplate&, const NameTemplate&) = default;

private:
    struct Field {
        char pad;
        int width;

        friend bool operator==(const Field&, const Field&) = default;
    };
    std::string before_;
    std::string after_;
    std::optional<Field> field_;
};

}  // namespace tesvel::cli
