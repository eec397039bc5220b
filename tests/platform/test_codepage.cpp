/*
 * Checks conversion between Unicode text and the two single-byte Cyrillic code pages: exact bytes
 * for a short sample, a lossless round trip of byte values, and CodePageError for characters a
 * page lacks.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

using namespace taven;

TEST(CodePage, CyrillicBytesOfBothCodePages)
{
    const QString text = QStringLiteral("Ёж я");
    EXPECT_EQ(encodeText(text, CodePage::Windows1251), QByteArray("\xA8\xE6\x20\xFF", 4));
    EXPECT_EQ(encodeText(text, CodePage::Ibm866), QByteArray("\xF0\xA6\x20\xEF", 4));
}

TEST(CodePage, RoundTripOfEveryByte)
{
    for (CodePage cp : {CodePage::Windows1251, CodePage::Ibm866}) {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            if (!(cp == CodePage::Windows1251 && b == 0x98)) // unassigned in windows-1251
                all.append(static_cast<char>(b));
        // Decoding then encoding must give back each byte, so no two bytes decode to one
        // character; the code page name labels which page failed.
        EXPECT_EQ(encodeText(decodeText(all, cp), cp), all) << codePageName(cp);
    }
}

TEST(CodePage, UnencodableCharacterIsAnError)
{
    EXPECT_THROW(encodeText(QStringLiteral("код €"), CodePage::Ibm866), CodePageError);
    EXPECT_THROW(encodeText(QStringLiteral("日本"), CodePage::Windows1251), CodePageError);
    // canEncode answers the same question as encodeText without throwing.
    EXPECT_FALSE(canEncode(QStringLiteral("日"), CodePage::Windows1251));
    EXPECT_TRUE(canEncode(QStringLiteral("Пётр №5"), CodePage::Windows1251));
}
