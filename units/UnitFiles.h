// Unit files parsed once and copied for each unit: every shot builds a bullet
// from its file. A file that changes is read again; one changed too recently
// for its timestamps to tell is compared byte for byte before it is reused.
#pragma once
#include <pugixml.hpp>

#include <memory>
#include <string_view>

// A document of its own for the unit file at path; what the shared loader gives, logs
// included, for a file that is missing or does not parse.
[[nodiscard]] std::shared_ptr<pugi::xml_document> unitFileDocument(std::string_view path);
