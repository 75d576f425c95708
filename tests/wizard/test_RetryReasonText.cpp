// Why a load failed, as the retry questions say it: the cable's fault when the
// port went away, else what the unit did, by the attempt's result.
#include "CComPort.h"
#include "LoadResults.h"
#include "PtyPeer.h"
#include "RetryReasonText.h"

#include <gtest/gtest.h>

#include <memory>

TEST(RetryReasonText, NamesThePortGoneOrWhatTheUnitDid)
{
    const struct
    {
        const wxChar* result;
        const char* reason;
    } cases[] = {
        {LoadResults::kError, "The unit did not answer as expected: it did not take the loader, "
                              "or the loader did not start."},
        {LoadResults::kProgramError, "The unit stopped confirming the firmware it received."},
        {LoadResults::kChecksumError,
         "The checksum the unit reported does not match the firmware sent."},
        {LoadResults::kProgramOk, ""},
        {wxS(""), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(RetryReasonText(c.result, nullptr), c.reason);
    }

    // The adapter pulled out: that is the reason, whatever the attempt left.
    auto peer = std::make_unique<rxx4test::PtyPeer>();
    CComPort port;
    ASSERT_TRUE(port.Open(peer->Path(), 115200));
    const wxString name = port.GetPortName();
    EXPECT_EQ(RetryReasonText(LoadResults::kChecksumError, &port),
              "The checksum the unit reported does not match the firmware sent.");
    peer.reset();
    unsigned char byte = 0;
    EXPECT_FALSE(port.Read(&byte, 1, 1000));
    ASSERT_TRUE(port.HasPortFailed());
    EXPECT_EQ(RetryReasonText(LoadResults::kProgramError, &port),
              "The connection to " + name +
                  " was lost: check the cable and the USB serial adapter.");
}
