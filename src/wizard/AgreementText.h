#pragma once

// The end-user agreement for loading firmware, shown by LicenseDialog before
// the wizard starts. An HTML page of about 3,600 characters; the program only
// displays it.

#include <wx/defs.h>

inline const wxChar AgreementHtml[] = wxT(R"html(<html>
<body>
<p align="center"><b>END-USER AGREEMENT FOR FIRMWARE LOADING SOFTWARE</b></p>
<p>Please read this agreement carefully before you use this program. By pressing
"I Agree" you accept the terms below. If you do not accept them, press
"I Disagree": the program will close and nothing will be changed in your unit.</p>
<p><b>1. What this program does.</b> This program loads firmware (the software
that runs inside the unit) into a home-theatre receiver or surround processor of
the RXX4 family over a serial cable. It can read the settings stored in the unit,
replace the firmware of the main processor, the DSP board and the video board, and
write the settings back afterwards. The firmware images are part of this program
and are licensed to you only for use in units of this family.</p>
<p><b>2. Licence.</b> You may install and use this program on your own computers
to load firmware into units that you own or that you service on behalf of their
owners. You may not sell, rent or lend the program, extract the firmware images
from it for other purposes, or load them into equipment of any other kind. All
rights not expressly granted to you are reserved by the maker of the unit.</p>
<p><b>3. Before you start.</b> Loading firmware changes the permanent memory of the
unit. Before you continue you should:</p>
<ul>
<li>connect the unit directly to a serial port of the computer with a suitable
cable, and make sure that no other program uses that port;</li>
<li>disconnect or turn off the speakers, amplifiers and other equipment connected
to the outputs of the unit;</li>
<li>make sure that neither the unit nor the computer will lose power, go to sleep
or be switched off while firmware is being loaded;</li>
<li>write down any settings that matter to you, in case they cannot be restored
automatically.</li>
</ul>
<p><b>4. During loading.</b> Do not disconnect the cable, switch off the unit or
close this program while firmware is being loaded, unless the program asks you to.
An interrupted load can leave a module without working firmware. In most cases the
program can recover such a unit when it is started again, but this cannot be
guaranteed in every case.</p>
<p><b>5. Settings.</b> The program tries to save and restore your user settings
(volumes, speaker set-up, presets, sources and zones) around a load of the main
firmware. Some settings may be reset to their defaults, for example when a new
firmware version stores them differently or when the fast mode is used. Check the
settings of the unit after the load.</p>
<p><b>6. No warranty.</b> The program and the firmware are provided "as is". To the
extent permitted by the law that applies to you, no warranty is given that they are
free of errors, that they meet your requirements, or that a load will succeed with
every computer, cable or serial adapter. Your statutory rights as a consumer are not
affected.</p>
<p><b>7. Limitation of liability.</b> To the extent permitted by law, the maker of
the unit and its distributors are not liable for loss of data or settings, for the
cost of service or repair, or for indirect or consequential damage arising from the
use of this program, including damage caused by an interrupted load, a faulty cable
or a power failure. Where liability cannot be excluded it is limited to the amount
you paid for the program, if any.</p>
<p><b>8. General.</b> This agreement is the complete agreement between you and the
maker of the unit about this program. If any part of it is held to be invalid, the
remaining parts stay in force.</p>
<p>Press "I Agree" to continue, or "I Disagree" to close the program.</p>
</body>
</html>
)html");
