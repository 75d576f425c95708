/*
 * Collects raw bytes until they amount to a loader, then replaces itself with the part that speaks
 * that loader's protocol. OnByte looks for the announcement and checks the sizes, while OnTick
 * judges silence; either can end the intake through Start or Abort. Both of these set m_done,
 * after which bytes and ticks have no effect.
 */
#include "SimLoaderIntake.h"

#include "SimDspLoader.h"
#include "SimMcuLoader.h"
#include "SimUnitCore.h"
#include "SimZn782Loader.h"
#include "SimZn782mLoader.h"

#include <zlib.h>

namespace
{
const char* const kModules[] = {"MCU", "DSP", "ZN782", "ZN782M"};
const std::string kPrefix = "Main.Upgrade=";
} // namespace

size_t SimLoaderIntake::LoaderSize(const std::string& module)
{
    if (module == "MCU")
        return 2683;
    if (module == "DSP")
        return 2261;
    if (module == "ZN782")
        return 2297;
    if (module == "ZN782M")
        return 2443;
    // Callers test for an empty module first, because a size of 0 would count as reached at once.
    return 0;
}

void SimLoaderIntake::OnEnter()
{
    // Without this the idle time would count from 0, and the first tick could abort the intake.
    m_lastByteMs = m_unit.NowMs();
}

void SimLoaderIntake::OnByte(uint8_t byte)
{
    if (m_done)
        return;
    m_lastByteMs = m_unit.NowMs();
    m_bytes.push_back(static_cast<char>(byte));
    // Each announcement ends in a carriage return, so only then is the tail of m_bytes compared.
    // That byte also keeps "ZN782" from matching "ZN782M".
    if (m_module.empty() && byte == '\r')
        for (const char* module : kModules)
        {
            const std::string line = kPrefix + module + "\r";
            if (m_bytes.size() >= line.size() &&
                m_bytes.compare(m_bytes.size() - line.size(), line.size(), line) == 0)
                m_module = module;
        }
    // The size counts from the first byte taken, not from the announcement: an MCU line that ends
    // at byte 500 leaves 2183 bytes to come.
    if (!m_module.empty() && m_bytes.size() >= LoaderSize(m_module))
        Start();
    else if (m_bytes.size() >= kMaxBytes)
        Abort("too_long");
}

void SimLoaderIntake::OnTick()
{
    if (m_done)
        return;
    // The program sends the loader 100 ms after it has read "OK", which may
    // leave late: the idle time counts from the last byte in either direction.
    if (m_unit.OutputPending())
        m_lastByteMs = m_unit.NowMs();
    const int64_t idle = m_unit.NowMs() - m_lastByteMs;
    if (!m_module.empty() && idle >= kShortLoaderIdleMs)
        Start();
    else if (idle >= kIdleMs)
        Abort("idle");
}

void SimLoaderIntake::Start()
{
    m_done = true;
    // The inner call yields zlib's starting value; the outer one covers all bytes taken.
    const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                                     reinterpret_cast<const Bytef*>(m_bytes.data()),
                                                     static_cast<uInt>(m_bytes.size())));
    m_unit.Log("loader_received",
               {{"module", m_module}, {"bytes", m_bytes.size()}, {"crc", SimEventLog::Hex32(crc)}});

    // Start runs only with a module found in kModules, so the last branch can only be ZN782M.
    std::unique_ptr<SimPart> loader;
    if (m_module == "MCU")
        loader = std::make_unique<SimMcuLoader>(m_unit);
    else if (m_module == "DSP")
        loader = std::make_unique<SimDspLoader>(m_unit);
    else if (m_module == "ZN782")
        loader = std::make_unique<SimZn782Loader>(m_unit);
    else
        loader = std::make_unique<SimZn782mLoader>(m_unit);

    if (m_unit.Scenario().noAnnounce.Take())
        m_unit.Log("fault", {{"name", "no_announce"}, {"module", m_module}});
    else
        m_unit.Send(kPrefix + m_module + "\r");
    m_unit.Log("loader", {{"module", m_module}});
    m_unit.SwitchTo(std::move(loader));
}

void SimLoaderIntake::Abort(const char* why)
{
    m_done = true;
    m_unit.Log("loader_received", {{"module", ""}, {"bytes", m_bytes.size()}, {"reason", why}});
    m_unit.ReturnToResident();
}
