/*
 * Turns each event into a line of JSON text on a C stream, and drops events as long as no stream
 * is open.
 */
#include "SimEventLog.h"

SimEventLog::~SimEventLog()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool SimEventLog::Open(const std::string& path)
{
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = std::fopen(path.c_str(), "w");
    return m_file != nullptr;
}

void SimEventLog::Write(int64_t nowMs, const std::string& event, nlohmann::json fields)
{
    if (m_file == nullptr)
        return;
    nlohmann::json line = nlohmann::json::object();
    line["t"] = nowMs;
    line["event"] = event;
    // update replaces equal keys, so a field named "t" or "event" would displace the value set
    // above. It throws on anything but an object, hence the check.
    if (fields.is_object())
        line.update(fields);
    // Bytes from the wire may be anything: never let a stray byte stop the log.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fputs(text.c_str(), m_file);
    std::fputc('\n', m_file);
    std::fflush(m_file);
}

std::string SimEventLog::Hex32(uint32_t value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", value);
    return buf;
}
