#pragma once
// The case card on a stored case of the card routines' database, with the
// settings in a folder of the suite's own.

#include "../card_routines/CaseFixture.h"
#include "support/CardCase.h"

#include "card/gui/NewMapForm.h"
#include "platform/SettingsIni.h"

#include <QTemporaryDir>

#include <memory>

namespace taven::test {

class CardOnCaseDb : public CaseRoutinesDb {
protected:
    static void SetUpTestSuite()
    {
        CaseRoutinesDb::SetUpTestSuite();
        m_iniDir = std::make_unique<QTemporaryDir>();
    }
    static void TearDownTestSuite()
    {
        m_iniDir.reset();
        CaseRoutinesDb::TearDownTestSuite();
    }
    void SetUp() override
    {
        CaseRoutinesDb::SetUp();
        openSettingsIni(m_iniDir->path());  // program-wide state is reset before each test
    }

    // The card on the stored case, telling and asking through cardDialogs.
    std::unique_ptr<Tnewmapfrm> cardOn(int indef, UserDialogs& cardDialogs)
    {
        openCaseForCard(*dm, indef);
        auto card = std::make_unique<Tnewmapfrm>(*dm, cardDialogs);
        EXPECT_TRUE(card->setup().complete) << "the card's set-up did not complete";
        return card;
    }

    static inline std::unique_ptr<QTemporaryDir> m_iniDir;
};

} // namespace taven::test
