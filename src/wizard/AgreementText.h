/*
 * Supplies the licence text as HTML held in the program itself and picks the version for a given
 * language. AgreementHtmlFor is the way in: it takes a language code and returns a pointer to one
 * of two constant strings, which exist for the whole run, so the caller has nothing to free. The
 * texts do not pass through the translation catalogue; a further language needs its own constant
 * and its own case in that function. Being inline, the constants can be included from several
 * source files and still exist once in the program.
 */
#pragma once

// The end-user agreement for loading firmware, shown by LicenseDialog before
// the wizard starts: an HTML page of about 3,600 characters in English, and
// the same in German, whose text names the German buttons. The program only
// displays it.

#include <wx/defs.h>
#include <wx/string.h>

// A raw string: everything up to the closing )html" belongs to the page, so the quotes around "I
// Agree" need no escaping, and a comment placed inside would become part of the text. wxT adds the
// prefix that makes the literal match wxChar. The line breaks are in the string too, but HTML
// shows them as spaces, so the lines can be wrapped differently without changing the page. The
// button names appear in the opening paragraph and again in the last one, and have to agree with
// the dialog's buttons.
inline const wxChar AgreementHtml[] = wxT(R"html(<html>
<body>
<p align="center"><b>END-USER AGREEMENT FOR FIRMWARE LOADING SOFTWARE</b></p>
<p>Please read this agreement carefully before you use this program. By clicking
"I Agree" you accept the terms below. If you do not accept them, click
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
<p>Click "I Agree" to continue, or "I Disagree" to close the program.</p>
</body>
</html>
)html");

// Follows the English text section by section, with the same eight numbers and the same four
// points in section 3, so a change to one text has to be made in the other. Umlauts and German
// quotation marks stand in the string as characters and not as HTML entities; the compiler
// therefore has to read this file in the encoding it is saved in, or they come out wrong. The page
// names no character set, since the string already holds decoded characters. The buttons are „Ich
// stimme zu“ and „Ich lehne ab“ here and must match the German dialog.
inline const wxChar AgreementHtmlGerman[] = wxT(R"html(<html>
<body>
<p align="center"><b>ENDBENUTZER-VEREINBARUNG FÜR DIE SOFTWARE ZUM LADEN VON FIRMWARE</b></p>
<p>Bitte lesen Sie diese Vereinbarung sorgfältig, bevor Sie dieses Programm
verwenden. Wenn Sie auf „Ich stimme zu“ klicken, nehmen Sie die folgenden
Bedingungen an. Wenn Sie sie nicht annehmen, klicken Sie auf „Ich lehne ab“: Das
Programm wird dann geschlossen, und an Ihrem Gerät wird nichts verändert.</p>
<p><b>1. Was dieses Programm tut.</b> Dieses Programm lädt Firmware (die Software,
die im Gerät läuft) über ein serielles Kabel in einen Heimkino-Receiver oder
Surround-Prozessor der RXX4-Familie. Es kann die im Gerät gespeicherten
Einstellungen lesen, die Firmware des Hauptsystems, der DSP-Platine und der
Videoplatine ersetzen und die Einstellungen danach zurückschreiben. Die
Firmware-Abbilder sind Teil dieses Programms und werden Ihnen nur zur Verwendung
in Geräten dieser Familie überlassen.</p>
<p><b>2. Lizenz.</b> Sie dürfen dieses Programm auf Ihren eigenen Computern
installieren und verwenden, um Firmware in Geräte zu laden, die Ihnen gehören oder
die Sie im Auftrag ihrer Eigentümer warten. Sie dürfen das Programm nicht
verkaufen, vermieten oder verleihen, die Firmware-Abbilder nicht für andere Zwecke
daraus entnehmen und sie nicht in Geräte anderer Art laden. Alle Rechte, die
Ihnen nicht ausdrücklich eingeräumt werden, behält sich der Hersteller des Geräts
vor.</p>
<p><b>3. Bevor Sie beginnen.</b> Das Laden von Firmware verändert den dauerhaften
Speicher des Geräts. Bevor Sie fortfahren, sollten Sie:</p>
<ul>
<li>das Gerät mit einem geeigneten Kabel direkt an eine serielle Schnittstelle des
Computers anschließen und sicherstellen, dass kein anderes Programm diese
Schnittstelle verwendet;</li>
<li>die Lautsprecher, Verstärker und anderen Geräte an den Ausgängen des Geräts
abklemmen oder ausschalten;</li>
<li>sicherstellen, dass weder das Gerät noch der Computer während des Ladens die
Stromversorgung verliert, in den Ruhezustand wechselt oder ausgeschaltet
wird;</li>
<li>Einstellungen, die Ihnen wichtig sind, notieren, falls sie nicht automatisch
wiederhergestellt werden können.</li>
</ul>
<p><b>4. Während des Ladens.</b> Trennen Sie nicht das Kabel, schalten Sie das Gerät
nicht aus und schließen Sie dieses Programm nicht, während Firmware geladen wird,
es sei denn, das Programm fordert Sie dazu auf. Ein unterbrochener Ladevorgang kann
ein Modul ohne funktionierende Firmware zurücklassen. Meist kann das Programm ein
solches Gerät beim nächsten Start wiederherstellen, doch das kann nicht in jedem
Fall garantiert werden.</p>
<p><b>5. Einstellungen.</b> Das Programm versucht, Ihre Benutzereinstellungen
(Lautstärken, Lautsprecher-Konfiguration, Voreinstellungen, Quellen und Zonen)
beim Laden der Firmware des Hauptsystems zu sichern und wiederherzustellen. Manche
Einstellungen können auf ihre Standardwerte zurückgesetzt werden, etwa wenn eine
neue Firmware-Version sie anders speichert oder wenn der Schnellmodus verwendet
wird. Prüfen Sie die Einstellungen des Geräts nach dem Laden.</p>
<p><b>6. Keine Gewährleistung.</b> Das Programm und die Firmware werden „wie
besehen“ bereitgestellt. Soweit das für Sie geltende Recht es zulässt, wird keine
Gewähr dafür übernommen, dass sie fehlerfrei sind, Ihren Anforderungen entsprechen
oder dass ein Ladevorgang mit jedem Computer, Kabel oder seriellen Adapter gelingt.
Ihre gesetzlichen Rechte als Verbraucher bleiben unberührt.</p>
<p><b>7. Haftungsbeschränkung.</b> Soweit gesetzlich zulässig, haften der Hersteller
des Geräts und seine Vertriebspartner nicht für den Verlust von Daten oder
Einstellungen, für Service- oder Reparaturkosten oder für mittelbare Schäden und
Folgeschäden aus der Verwendung dieses Programms, einschließlich Schäden durch
einen unterbrochenen Ladevorgang, ein fehlerhaftes Kabel oder einen Stromausfall.
Wo die Haftung nicht ausgeschlossen werden kann, ist sie auf den Betrag begrenzt,
den Sie gegebenenfalls für das Programm bezahlt haben.</p>
<p><b>8. Allgemeines.</b> Diese Vereinbarung ist die vollständige Vereinbarung
zwischen Ihnen und dem Hersteller des Geräts über dieses Programm. Sollte ein Teil
davon unwirksam sein, bleiben die übrigen Teile in Kraft.</p>
<p>Klicken Sie auf „Ich stimme zu“, um fortzufahren, oder auf „Ich lehne ab“, um
das Programm zu schließen.</p>
</body>
</html>
)html");

// The agreement in language (a code such as "de" or "de_AT", as
// CTranslations::Install returns it); English for every language without a
// text of its own.
inline const wxChar* AgreementHtmlFor(const wxString& language)
{
    // Tests only the start of the code, and upper and lower case count as different: "de", "de_AT"
    // and "de_CH" give the German text, while "en_US", "fr", "DE" and an empty string fall through
    // to the English one. The result is therefore never null. The two arrays differ in length and
    // so in type; in the conditional both turn into plain pointers, so the length is lost and a
    // reader relies on the terminating zero. A test for another language belongs before the
    // English fallback.
    return language.StartsWith("de") ? AgreementHtmlGerman : AgreementHtml;
}
