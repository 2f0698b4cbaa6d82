#pragma once
// The control form's fields as a plain map, for running the search without a
// form: a field never written reads as empty.

#include <map>
#include <string>
#include <string_view>

#include "engine/ports.h"

namespace talvoren::testing {

struct FakeControl : ControlPort {
    std::map<Field, std::string> fields;
    std::string text(Field f) const override {
        const auto it = fields.find(f);
        return it == fields.end() ? std::string() : it->second;
    }
    void setText(Field f, std::string_view value) override { fields[f] = std::string(value); }
};

}  // namespace talvoren::testing
