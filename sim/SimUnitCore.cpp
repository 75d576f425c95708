#include "SimUnitCore.h"

#include "SimBootRom.h"
#include "SimMainFirmware.h"
#include "SimPty.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <poll.h>

SimUnitCore::SimUnitCore(SimScenario& scenario, SimEventLog& log, SimPty& pty)
    : m_scenario(scenario), m_log(log), m_pty(pty), m_rxPacer(scenario.lineRate),
      m_txPacer(scenario.lineRate), m_output(pty, m_txPacer), m_input(pty, m_rxPacer),
      m_speed(pty, log, [this] { return NowMs(); }), m_start(std::chrono::steady_clock::now())
{
}

SimUnitCore::~SimUnitCore() = default;

bool SimUnitCore::Init(std::string& error)
{
    m_state.mainVersion = m_scenario.mainVersion;
    m_state.build = m_scenario.build;
    m_state.config = m_scenario.config;
    m_state.recovery = m_scenario.recovery;
    for (const auto& [key, value] : m_scenario.settings)
    {
        const int index = m_state.settings.Find(key);
        if (index < 0)
        {
            error = "unknown setting " + key;
            return false;
        }
        m_state.settings.Set(index, value);
    }
    m_state.mcuFlash.assign(kMcuImageSize, 0xFF);
    m_state.zn782Flash.assign(kZn782ImageSize, 0xFF);

    // The ZN782M board's flash: erased, zeroed, or the content of a raw file
    // (the 7 MiB image itself, or a whole 8 MiB flash of which the image is the
    // part from 0x100000 on).
    const std::string& flash = m_scenario.zn782mFlash;
    if (flash == "erased" || flash == "zero")
        m_state.zn782mFlash.assign(kZn782mImageSize, flash == "zero" ? 0x00 : 0xFF);
    else
    {
        std::ifstream in(flash, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        if (!in.eof() && !in)
        {
            error = "cannot read " + flash;
            return false;
        }
        if (bytes.size() == kZn782mImageSize)
            m_state.zn782mFlash = std::move(bytes);
        else if (bytes.size() == 0x800000)
            m_state.zn782mFlash.assign(bytes.begin() + 0x100000, bytes.end());
        else
        {
            error = flash + " must hold 7340032 or 8388608 bytes (or say erased or zero)";
            return false;
        }
    }
    return true;
}

int64_t SimUnitCore::RealNowUs() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 m_start)
        .count();
}

int64_t SimUnitCore::NowUs() const
{
    return m_byteTimeUs >= 0 ? m_byteTimeUs : RealNowUs();
}

void SimUnitCore::Log(const std::string& event, nlohmann::json fields)
{
    m_log.Write(NowMs(), event, std::move(fields));
}

int64_t SimUnitCore::Send(const std::string& bytes, int delayMs)
{
    return m_output.Queue(bytes, NowUs() + int64_t{1000} * std::max(0, delayMs)) / 1000;
}

void SimUnitCore::SwitchTo(std::unique_ptr<SimPart> part)
{
    m_next = std::move(part);
}

void SimUnitCore::ReturnToResident()
{
    if (m_state.recovery)
        SwitchTo(std::make_unique<SimBootRom>(*this));
    else
        SwitchTo(std::make_unique<SimMainFirmware>(*this));
}

void SimUnitCore::PollSpeed()
{
    const int baud = m_speed.Poll();
    m_rxPacer.SetRate(SimPacer::RateAt(m_scenario.lineRate, baud));
    m_txPacer.SetRate(SimPacer::RateAt(m_scenario.lineRate, baud));
}

void SimUnitCore::TakePendingPart()
{
    while (m_next)
    {
        m_part = std::move(m_next);
        m_part->OnEnter();
    }
}

void SimUnitCore::ReadLine(double nowUs)
{
    // The speed is read whenever bytes come: the program sets it before it
    // writes, and bytes sent at another speed than the part listens at are
    // garbage to its UART.
    m_input.Read(nowUs,
                 [this]
                 {
                     PollSpeed();
                     return m_speed.Current();
                 });
    m_input.Deliver(nowUs,
                    [this](uint8_t byte, double arrivedUs, int baud)
                    {
                        m_byteTimeUs = static_cast<int64_t>(std::ceil(arrivedUs));
                        TakeByte(byte, baud);
                        m_byteTimeUs = -1;
                    });
    FlushIgnored();
}

void SimUnitCore::TakeByte(uint8_t byte, int baud)
{
    // A unit that is off hears nothing.
    if (m_switchedOff || RealNowUs() < m_offUntilUs)
        return;
    const int listening = m_part->ListeningBaud();
    if (baud == listening)
    {
        FlushIgnored();
        m_part->OnByte(byte);
        TakePendingPart();
        return;
    }
    if (m_ignored > 0 && (listening != m_ignoredListening || baud != m_ignoredBaud))
        FlushIgnored();
    ++m_ignored;
    m_ignoredBaud = baud;
    m_ignoredListening = listening;
}

void SimUnitCore::FlushIgnored()
{
    if (m_ignored > 0)
        m_speed.Ignored(m_ignored, m_ignoredBaud, m_ignoredListening);
    m_ignored = 0;
}

void SimUnitCore::PowerCycle()
{
    Log("power_cycle");
    m_offUntilUs = RealNowUs() + static_cast<int64_t>(m_scenario.offMs) * 1000;
    m_part->OnPowerLoss();
    m_output.Clear();
    m_state.powerOn = false;
    ReturnToResident();
    TakePendingPart();
}

void SimUnitCore::SwitchOver()
{
    m_switchedOff = !m_switchedOff;
    Log("switch", {{"on", !m_switchedOff}});
    if (!m_switchedOff)
        return;
    m_part->OnPowerLoss();
    m_output.Clear();
    m_state.powerOn = false;
    ReturnToResident();
    TakePendingPart();
}

void SimUnitCore::Wait()
{
    // Parts are ticked at least every 10 ms for their timers; bytes on the
    // line wake the unit when they have crossed it (in batches on a long
    // stream), new bytes from the program and room in a full pseudo-terminal
    // at once.
    const double now = static_cast<double>(RealNowUs());
    double wake = now + 10000;
    short events = 0;
    if (m_input.HasRoom())
        events |= POLLIN;
    const double in = m_input.NextWakeUs();
    if (in >= 0)
        wake = std::min(wake, in);
    const double out = m_output.NextWakeUs();
    if (out >= 0)
        wake = std::min(wake, out);
    if (m_output.WaitsForRoom())
        events |= POLLOUT;
    const double waitUs = std::max(0.0, std::ceil(wake - now));
    timespec timeout{};
    timeout.tv_sec = static_cast<time_t>(waitUs / 1e6);
    timeout.tv_nsec = static_cast<long>(std::fmod(waitUs, 1e6) * 1000);
    pollfd pfd{m_pty.MasterFd(), events, 0};
    ppoll(&pfd, 1, &timeout, nullptr);
}

void SimUnitCore::Run(const volatile std::sig_atomic_t& stop,
                      volatile std::sig_atomic_t& powerCycle,
                      volatile std::sig_atomic_t& switchOver)
{
    PollSpeed();
    ReturnToResident();
    TakePendingPart();
    // The wall clock too, so that a bench can set the unit's times beside
    // another program's.
    const auto epochMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    Log("start", {{"recovery", m_state.recovery},
                  {"model", m_scenario.model},
                  {"epoch_ms", static_cast<int64_t>(epochMs)}});

    while (stop == 0)
    {
        if (powerCycle != 0)
        {
            powerCycle = 0;
            PowerCycle();
        }
        if (switchOver != 0)
        {
            switchOver = 0;
            SwitchOver();
        }
        const double now = static_cast<double>(RealNowUs());
        PollSpeed(); // speed changes are logged even when no byte follows
        m_pty.ReleaseExclusive();
        ReadLine(now);
        m_output.Pump(now);
        if (!m_switchedOff) // a unit that is off sends nothing of its own
            m_part->OnTick();
        TakePendingPart();
        m_output.Pump(static_cast<double>(RealNowUs()));
        Wait();
    }
    Log("stop", {{"bytes_in", m_input.Total()},
                 {"bytes_out", m_output.Total()},
                 {"out_first_us", m_output.FirstCrossedUs()},
                 {"out_last_us", m_output.LastCrossedUs()}});
}
