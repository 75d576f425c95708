/*
 * Binds the firmware bytes linked into the program to the names, sizes and version texts that
 * describe them. The tables hold only pointers to the linked arrays, so no image is copied.
 * Nothing here derives a version from the bytes, so a replaced blob needs its text changed by
 * hand.
 */
#include "FirmwareImages.h"

#include <wx/string.h>

// The image bytes are linked in from the build's firmware blobs (FirmwareBlobs.S).
extern "C"
{
    // C linkage keeps these names unmangled, so they must match the blob labels exactly. The
    // arrays have no bound here, so sizeof cannot give their length.
    extern const uint8_t rxx4_mcu_image_0[], rxx4_mcu_image_1[], rxx4_mcu_image_2[],
        rxx4_mcu_image_3[], rxx4_mcu_image_4[], rxx4_mcu_image_5[], rxx4_mcu_image_6[],
        rxx4_mcu_image_7[], rxx4_mcu_image_8[], rxx4_mcu_image_9[], rxx4_mcu_image_10[],
        rxx4_mcu_image_11[];
    // Elements are 32-bit words, so the labels need that alignment. Sets 0 and 1 have no slave;
    // their table rows carry nullptr and size 0.
    extern const uint32_t rxx4_dsp_0_master[], rxx4_dsp_1_master[], rxx4_dsp_2_master[],
        rxx4_dsp_2_slave[], rxx4_dsp_3_master[], rxx4_dsp_3_slave[];
    extern const uint8_t rxx4_zn782_image[], rxx4_zn782m_image[];
}

// Names have the form ComposeBuildName builds: R516 with an AM step other than "9" gives
// R516_ZN782M_NONE, row 7. Too few rows would still compile, leaving null entries at the end.
const McuImageEntry McuImageTable[McuImageCount] = {
    {wxS("R224_ZN782M_DAB"), rxx4_mcu_image_0, McuImageSize, wxS("v1.41")},
    {wxS("R224_ZN782M_XM"), rxx4_mcu_image_1, McuImageSize, wxS("v1.41")},
    {wxS("R514_ZN782_DAB"), rxx4_mcu_image_2, McuImageSize, wxS("v1.41")},
    {wxS("R514_ZN782_XM"), rxx4_mcu_image_3, McuImageSize, wxS("v1.41")},
    {wxS("R514_ZN782M_DAB"), rxx4_mcu_image_4, McuImageSize, wxS("v1.44")},
    {wxS("R514_ZN782M_XM"), rxx4_mcu_image_5, McuImageSize, wxS("v1.44")},
    {wxS("R516_ZN782M_DAB"), rxx4_mcu_image_6, McuImageSize, wxS("v1.44")},
    {wxS("R516_ZN782M_NONE"), rxx4_mcu_image_7, McuImageSize, wxS("v1.44")},
    {wxS("R534_ZN782M_DAB"), rxx4_mcu_image_8, McuImageSize, wxS("v1.41")},
    {wxS("R534_ZN782M_XM"), rxx4_mcu_image_9, McuImageSize, wxS("v1.41")},
    {wxS("R544_ZN782M_DAB"), rxx4_mcu_image_10, McuImageSize, wxS("v1.41")},
    {wxS("R544_ZN782M_XM"), rxx4_mcu_image_11, McuImageSize, wxS("v1.41")},
};

// One-DSP boards take long to write their single large image; two-DSP boards write two
// smaller ones quickly.
const DspImageEntry DspImageTable[DspImageCount] = {
    {wxS("KD300"),
     {rxx4_dsp_0_master, nullptr},
     {242209, 0},
     {0.8, 0.2, 0.0},
     22000,
     wxS("v1.02c")},
    {wxS("KD300nz"),
     {rxx4_dsp_1_master, nullptr},
     {242209, 0},
     {0.8, 0.2, 0.0},
     22000,
     wxS("v1.02e")},
    {wxS("KD600"),
     {rxx4_dsp_2_master, rxx4_dsp_2_slave},
     {193561, 98107},
     {0.604, 0.355, 0.041},
     4000,
     wxS("v1.05b")},
    {wxS("KD600nz"),
     {rxx4_dsp_3_master, rxx4_dsp_3_slave},
     {193561, 98107},
     {0.604, 0.355, 0.041},
     4000,
     wxS("v1.05d")},
};

const wxChar* const ZN782Version = wxS("v1.02");
const uint8_t* const ZN782Image = rxx4_zn782_image;

// Kept apart from the ZN782 pair, as the two boards have different images and versions.
const wxChar* const ZN782MVersion = wxS("v1.11");
const uint8_t* const ZN782MImage = rxx4_zn782m_image;
