// What rxx4-flash prints for a port listing, a dry run's plan and a note of
// the whole run, in the three forms of CFlashReport.
#include "CFlashReport.h"

namespace
{

// A missing value becomes a bare null, while a value that was read as empty becomes "", so a JSON
// reader can tell the two apart.
std::string JsonOrNull(const std::optional<std::string>& text)
{
    return text ? CFlashReport::JsonString(*text) : std::string("null");
}

std::string ReadOrNot(const std::optional<std::string>& text)
{
    // The text form does not make that difference: nullopt and an empty string both read "not
    // read". The dereference happens only when a value is there, because && is tested before the
    // choice.
    return text && !text->empty() ? *text : std::string("not read");
}

// A JSON string, or null for "".
std::string JsonOrNullIfEmpty(const std::string& text)
{
    return text.empty() ? std::string("null") : CFlashReport::JsonString(text);
}

} // namespace

void CFlashReport::PortListed(int unit, const Listed& listed)
{
    // Held until the method returns, so the two or three lines of one port stay together when
    // several workers report. The mutex is not recursive: Head, Prefix and Emit are called with it
    // held and must not lock it again.
    std::lock_guard<std::mutex> lock(m_lock);
    const Identity& id = listed.identity;
    if (m_mode == Mode::Json)
    {
        // Head leaves the JSON object open. Each piece added below brings its own leading comma,
        // and the brace added at the Emit closes the object.
        std::string line = Head("port_listed", unit) + ",\"kind\":" + JsonString(listed.kind);
        line += ",\"usb\":";
        // The two ids are written as strings even when empty; the three descriptive texts become
        // null when empty.
        if (listed.usbKnown)
            line += "{\"vendor_id\":" + JsonString(listed.vendorId) +
                    ",\"product_id\":" + JsonString(listed.productId) +
                    ",\"manufacturer\":" + JsonOrNullIfEmpty(listed.manufacturer) +
                    ",\"product\":" + JsonOrNullIfEmpty(listed.product) +
                    ",\"serial\":" + JsonOrNullIfEmpty(listed.usbSerial) + "}";
        else
            line += "null";
        // Without a probe the "answer" key is left out altogether, which differs from "none",
        // where the port was probed and nothing answered.
        if (!listed.answer.empty())
        {
            line += ",\"answer\":" + JsonString(listed.answer);
            // Only a running unit gets the "unit" object. "recovery" and "none" stand alone, with
            // no object full of nulls.
            if (listed.answer == "unit")
                line += ",\"unit\":{\"model\":" + JsonOrNull(id.model) +
                        ",\"serial\":" + JsonOrNull(id.serial) +
                        ",\"build\":" + JsonOrNull(id.build) +
                        ",\"config\":" + JsonOrNull(id.config) +
                        ",\"versions\":{\"main\":" + JsonOrNull(id.mainVersion) +
                        ",\"dsp\":" + JsonOrNull(id.dspVersion) +
                        ",\"video\":" + JsonOrNull(id.videoVersion) +
                        "},\"boards\":{\"dsp\":" + JsonString(listed.dspBoard) +
                        ",\"video\":" + JsonString(listed.videoBoard) +
                        ",\"tuner\":" + JsonString(listed.tuner) + "}}";
            if (listed.answer == "port_error")
                line += ",\"text\":" + JsonString(listed.portError);
        }
        Emit(line + "}");
        return;
    }
    // The unit number indexes m_units directly, so it must belong to a row that exists.
    std::string head = m_units[unit].port + "  ";
    if (listed.kind == "network")
        head += "network port";
    else if (!listed.usbKnown)
        head += "no USB details";
    else
    {
        head += "USB " + listed.vendorId + ":" + listed.productId;
        // Empty parts add no stray blanks: ids 1234:abcd with no manufacturer, product "Cable" and
        // serial "77" give "USB 1234:abcd Cable, serial 77".
        for (const std::string* part : {&listed.manufacturer, &listed.product})
            if (!part->empty())
                head += " " + *part;
        if (!listed.usbSerial.empty())
            head += ", serial " + listed.usbSerial;
    }
    Emit(head);
    // An empty answer matches none of these branches, so a port that was not probed prints its
    // head line only.
    if (listed.answer == "unit")
    {
        Emit("  unit: " + ReadOrNot(id.model) + ", serial " + ReadOrNot(id.serial) + ", build " +
             ReadOrNot(id.build) + ", configuration " + ReadOrNot(id.config));
        Emit("  firmware: main " + ReadOrNot(id.mainVersion) + ", DSP " + ReadOrNot(id.dspVersion) +
             ", video " + ReadOrNot(id.videoVersion) + "; boards: DSP " + listed.dspBoard +
             ", video " + listed.videoBoard + ", tuner " + listed.tuner);
    }
    else if (listed.answer == "recovery")
        Emit("  a unit in recovery mode (boot ROM only)");
    else if (listed.answer == "none")
        Emit("  no unit");
    else if (listed.answer == "port_error")
        Emit("  cannot open the port: " + listed.portError);
}

void CFlashReport::Planned(int unit, const std::vector<PlanRow>& rows, const std::string& settings,
                           bool readAgain)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_mode == Mode::Json)
    {
        std::string line = Head("plan", unit) + ",\"modules\":[";
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const PlanRow& row = rows[i];
            // The std::string in the middle is needed: the comma choice and the literal are both
            // plain char pointers, which cannot be added. The comma comes before each row but the
            // first, so no rows give "[]".
            line += (i > 0 ? "," : "") + std::string("{\"module\":") + JsonString(row.module) +
                    ",\"load\":" + (row.load ? "true" : "false") +
                    ",\"reason\":" + JsonString(row.reason) +
                    ",\"built_in\":" + JsonOrNull(row.builtIn) +
                    ",\"unit\":" + JsonOrNull(row.found) + ",\"file\":" + JsonOrNull(row.file) +
                    "}";
        }
        Emit(line + "],\"settings\":" + JsonString(settings) +
             ",\"read_again\":" + (readAgain ? "true" : "false") + "}");
        return;
    }
    Emit(Prefix(unit) + "dry run: nothing is sent that changes the unit");
    for (const PlanRow& row : rows)
        Emit(Prefix(unit) + row.module + ": " + row.text);
    // The plain form has words for "kept" and "reset" only; another value prints no settings line
    // here, while the JSON form passes it on as it is.
    if (settings == "kept")
        Emit(Prefix(unit) + "settings: saved before the main load and written back after it");
    else if (settings == "reset")
        Emit(Prefix(unit) + "settings: not saved (--no-settings): the main load resets them");
    if (readAgain)
        Emit(Prefix(unit) + "the main load changes the configuration word: the unit is read "
                            "again after it and the other modules are chosen then");
}

void CFlashReport::RunNote(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The note belongs to no port, so -1 goes to Head in place of a unit number, and the plain
    // form has no Prefix.
    if (m_mode == Mode::Json)
        Emit(Head("note", -1) + ",\"text\":" + JsonString(text) + "}");
    else
        Emit(text);
}
