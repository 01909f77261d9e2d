#pragma once

#include <QList>
#include <QString>

namespace corvantis::test {

// Names that would reorder, split or hide what is shown of them, each as the command line prints it
// and as the window shows it (the same, but with a backslash as it is and isolated left to right where
// it holds right-to-left text or a bidirectional control). The last ones are ordinary text and stay.
struct HostileName {
    QString name;
    QString printed;
    QString shown;
};

inline QList<HostileName> hostileNames()
{
    using namespace Qt::StringLiterals;
    const QString lri(QChar(0x2066));
    const QString pdi(QChar(0x2069));
    return {
        // A right-to-left override shows "bidi<RLO>evil.txt" as "biditxt.live".
        {u"bidi\u202eevil.txt"_s, u"bidi\\u202eevil.txt"_s, lri + u"bidi\\u202eevil.txt"_s + pdi},
        {u"photo\u202egpj.exe"_s, u"photo\\u202egpj.exe"_s, lri + u"photo\\u202egpj.exe"_s + pdi},
        {u"a\u2066b\u2069\u200fc\u061c.txt"_s, u"a\\u2066b\\u2069\\u200fc\\u061c.txt"_s,
         lri + u"a\\u2066b\\u2069\\u200fc\\u061c.txt"_s + pdi},
        {u"two\u2028lines\u2029.txt"_s, u"two\\u2028lines\\u2029.txt"_s, u"two\\u2028lines\\u2029.txt"_s},
        {u"tab\there\x1b[31m.txt"_s, u"tab\\there\\x1b[31m.txt"_s, u"tab\\there\\x1b[31m.txt"_s},
        // Invisible: format characters and fillers.
        {u"invoice\u200b.pdf"_s, u"invoice\\u200b.pdf"_s, u"invoice\\u200b.pdf"_s},
        {u"\ufeffbom\u00adsoft\u2060word.txt"_s, u"\\ufeffbom\\u00adsoft\\u2060word.txt"_s,
         u"\\ufeffbom\\u00adsoft\\u2060word.txt"_s},
        {u"anchor\ufff9\ufffa\ufffb.txt"_s, u"anchor\\ufff9\\ufffa\\ufffb.txt"_s,
         u"anchor\\ufff9\\ufffa\\ufffb.txt"_s},
        {u"tag\U000E0001.txt"_s, u"tag\\U000e0001.txt"_s, u"tag\\U000e0001.txt"_s},
        {u"mongolian\u180e\u3164\u115f\u1160\uffa0.txt"_s,
         u"mongolian\\u180e\\u3164\\u115f\\u1160\\uffa0.txt"_s,
         u"mongolian\\u180e\\u3164\\u115f\\u1160\\uffa0.txt"_s},
        {u"in\u200dvo\u200cice.pdf"_s, u"in\\u200dvo\\u200cice.pdf"_s, u"in\\u200dvo\\u200cice.pdf"_s},
        {u"back\\slash.txt"_s, u"back\\\\slash.txt"_s, u"back\\slash.txt"_s},
        // Ordinary text: the joiners of emoji and of a Persian word, a flag's tags, Hebrew.
        {u"family \U0001F468\u200D\U0001F469\u200D\U0001F467.jpg"_s,
         u"family \U0001F468\u200D\U0001F469\u200D\U0001F467.jpg"_s,
         u"family \U0001F468\u200D\U0001F469\u200D\U0001F467.jpg"_s},
        {u"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F.png"_s,
         u"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F.png"_s,
         u"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F.png"_s},
        {u"\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645.txt"_s,
         u"\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645.txt"_s,
         lri + u"\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645.txt"_s + pdi},
        {u"\u05e9\u05dc\u05d5\u05dd.txt"_s, u"\u05e9\u05dc\u05d5\u05dd.txt"_s,
         lri + u"\u05e9\u05dc\u05d5\u05dd.txt"_s + pdi},
    };
}

} // namespace corvantis::test
