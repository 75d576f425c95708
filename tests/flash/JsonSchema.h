/*
 * Walks a schema and a value side by side and returns the first mismatch as text with its path, or
 * an empty string when there is none. The constructor parses the schema file into m_root, and
 * Fault starts Check there with the path "$". Check calls itself for references, alternatives,
 * members and items, and lengthens the path only when it goes down into the value. References are
 * looked up in m_root, whichever part of the schema is being checked. Ask Loaded before the first
 * Fault.
 */
#pragma once

// A small JSON Schema checker for the keywords that rxx4-flash's schema file
// uses (draft 2020-12): $ref to "#/$defs/...", oneOf, type (one or a list),
// const, enum, properties, required, additionalProperties (false or a
// schema), items, minimum, maximum, minLength, pattern (ECMAScript). Any
// other keyword makes the check fail, so the schema cannot quietly use one
// that is not checked.

#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace rxx4test
{

class JsonSchema
{
public:
    explicit JsonSchema(const std::string& path)
    {
        std::ifstream in(path);
        // With exceptions off, a missing or malformed file gives a discarded value instead of a
        // throw; that is not an object, so Loaded returns false.
        m_root = nlohmann::json::parse(in, nullptr, false);
    }

    bool Loaded() const { return m_root.is_object(); }

    // "" when value follows the schema, else what is wrong and where.
    std::string Fault(const nlohmann::json& value) const { return Check(m_root, value, "$"); }

private:
    using json = nlohmann::json;

    static bool HasType(const json& value, const std::string& type)
    {
        if (type == "object")
            return value.is_object();
        if (type == "array")
            return value.is_array();
        if (type == "string")
            return value.is_string();
        if (type == "integer")
            return value.is_number_integer();
        // Covers integers as well as floating-point values, so 5 passes both as "integer" and as
        // "number".
        if (type == "number")
            return value.is_number();
        if (type == "boolean")
            return value.is_boolean();
        if (type == "null")
            return value.is_null();
        return false;
    }

    // Counts code points, not bytes, by skipping UTF-8 continuation bytes (binary 10xxxxxx). For
    // "é", bytes C3 A9: C3 & C0 is C0 and counts, A9 & C0 is 80 and does not, so the result is 1.
    static size_t Characters(const std::string& text)
    {
        size_t count = 0;
        for (unsigned char c : text)
            if ((c & 0xC0) != 0x80)
                ++count;
        return count;
    }

    // Applies the keywords in a fixed order and stops at the first fault; at is the path of value
    // for the message. Keywords for numbers, strings, objects or arrays are skipped when the value
    // is of another kind, so only type, const or enum can reject, say, a string where a number is
    // meant.
    std::string Check(const json& schema, const json& value, const std::string& at) const
    {
        static const std::set<std::string> known = {"$schema",
                                                    "$id",
                                                    "title",
                                                    "description",
                                                    "$defs",
                                                    "$ref",
                                                    "oneOf",
                                                    "type",
                                                    "const",
                                                    "enum",
                                                    "properties",
                                                    "required",
                                                    "additionalProperties",
                                                    "items",
                                                    "minimum",
                                                    "maximum",
                                                    "minLength",
                                                    "pattern"};
        // Looks at this level only. Nested schemas get the same test when the value leads the walk
        // into them, so an unknown keyword under a property that the value lacks is not reported.
        for (auto it = schema.begin(); it != schema.end(); ++it)
            if (!known.count(it.key()))
                return at + ": the schema uses \"" + it.key() +
                       "\", which this check does not know";
        if (schema.contains("$ref"))
        {
            const std::string ref = schema["$ref"];
            const std::string prefix = "#/$defs/";
            // rfind with position 0 tests for a prefix. "#/$defs/port" leaves "port", which is
            // looked up as one name directly under $defs.
            if (ref.rfind(prefix, 0) != 0 || !m_root["$defs"].contains(ref.substr(prefix.size())))
                return at + ": unknown reference " + ref;
            // The path stays the same because a reference does not go down into the value. When it
            // passes, the check goes on: keywords beside $ref apply too.
            const std::string fault = Check(m_root["$defs"][ref.substr(prefix.size())], value, at);
            if (!fault.empty())
                return fault;
        }
        if (schema.contains("oneOf"))
        {
            int matches = 0;
            std::string faults;
            // Tries each option even after a match, because two matches are as wrong as none. The
            // collected faults are shown only when nothing matched; with two matches they would
            // not explain the failure.
            for (const json& option : schema["oneOf"])
            {
                const std::string fault = Check(option, value, at);
                if (fault.empty())
                    ++matches;
                else
                    faults += "\n  " + fault;
            }
            if (matches != 1)
                return at + ": matches " + std::to_string(matches) +
                       " of the oneOf schemas (must be 1)" + (matches == 0 ? faults : "");
        }
        if (schema.contains("type"))
        {
            bool ok = false;
            if (schema["type"].is_array())
            {
                // With a list such as ["string", "null"], one fitting type is enough.
                for (const json& type : schema["type"])
                    ok = ok || HasType(value, type);
            }
            else
                ok = HasType(value, schema["type"]);
            if (!ok)
                return at + ": " + value.dump() + " is not of type " + schema["type"].dump();
        }
        // The library compares numbers by value across integer and floating-point storage, so 1
        // equals 1.0 here and in enum.
        if (schema.contains("const") && value != schema["const"])
            return at + ": " + value.dump() + " is not " + schema["const"].dump();
        if (schema.contains("enum"))
        {
            bool found = false;
            for (const json& allowed : schema["enum"])
                found = found || allowed == value;
            if (!found)
                return at + ": " + value.dump() + " is none of " + schema["enum"].dump();
        }
        if (value.is_number())
        {
            // Both limits are inclusive: with a minimum of 1, the value 1 passes and 0 fails.
            if (schema.contains("minimum") && value.get<double>() < schema["minimum"].get<double>())
                return at + ": " + value.dump() + " below the minimum";
            if (schema.contains("maximum") && value.get<double>() > schema["maximum"].get<double>())
                return at + ": " + value.dump() + " above the maximum";
        }
        if (value.is_string())
        {
            const std::string text = value;
            if (schema.contains("minLength") &&
                Characters(text) < schema["minLength"].get<size_t>())
                return at + ": " + value.dump() + " is too short";
            // regex_search accepts a match anywhere in the text, so "b" fits "abc"; a pattern for
            // the whole text needs ^ and $.
            if (schema.contains("pattern") &&
                !std::regex_search(text, std::regex(schema["pattern"].get<std::string>())))
                return at + ": " + value.dump() + " does not match " + schema["pattern"].dump();
        }
        if (value.is_object())
        {
            if (schema.contains("required"))
                for (const json& name : schema["required"])
                    if (!value.contains(name.get<std::string>()))
                        return at + ": no " + name.get<std::string>() + " in " + value.dump();
            // Without "properties" this is an empty object, and each member then falls to
            // additionalProperties.
            const json properties = schema.value("properties", json::object());
            for (auto it = value.begin(); it != value.end(); ++it)
            {
                const std::string& name = it.key();
                const json& member = it.value();
                const std::string where = at + "." + name;
                if (properties.contains(name))
                {
                    const std::string fault = Check(properties[name], member, where);
                    if (!fault.empty())
                        return fault;
                }
                else if (schema.contains("additionalProperties"))
                {
                    // Reached only for members that "properties" does not name. false rejects
                    // them, a schema checks each one, and true lets them pass, as does leaving the
                    // keyword out.
                    const json& extra = schema["additionalProperties"];
                    if (extra.is_boolean() && !extra.get<bool>())
                        return where + ": not in the schema";
                    if (extra.is_object())
                    {
                        const std::string fault = Check(extra, member, where);
                        if (!fault.empty())
                            return fault;
                    }
                }
            }
        }
        if (value.is_array() && schema.contains("items"))
        {
            // Items share one schema, and the index goes into the path: the third item of
            // "$.modules" is reported as "$.modules[2]".
            for (size_t i = 0; i < value.size(); ++i)
            {
                const std::string fault =
                    Check(schema["items"], value[i], at + "[" + std::to_string(i) + "]");
                if (!fault.empty())
                    return fault;
            }
        }
        return std::string();
    }

    // The whole document, not just the starting schema: Check needs its $defs at any depth.
    json m_root;
};

} // namespace rxx4test
