// A year with a small club and the flight-book tables, pricing rounded to hundredths.
#pragma once
#include "flights/books/FlightPrice.h"
#include "flights/books/Kniha_DM.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/YearFixture.h"
#include <QDir>

// Prepares a year database with a small generated club and the flight-book tables for a test, then
// resets the rounding hook and registry location afterwards. The fields are read during SetUp, so
// a derived suite must change them before calling it.
class BookFixture : public YearFixture {
protected:
    int ClubPersons = 12;
    bool WithTemp = true;

    void SetUp() override
    {
        YearFixture::SetUp();
        if (WithTemp) {
            Eng.OpenDatabase("Temp", Storage.Dir("temp"));
        }
        registry::SetLocation(Tmp.File("reg"));
        SetFlightRoundingModeHook([] { return 0; });
        TClubSize size;
        size.Persons = ClubPersons;
        size.Organisations = 1;
        size.Others = 1;
        size.Period = 2;
        FillClub(Db(), size);
        CreateFlightBookTables(Db());
    }
    void TearDown() override
    {
        SetFlightRoundingModeHook({});
        // The location points to a file under Tmp, so it is cleared before the base fixture is
        // torn down.
        registry::SetLocation(QString());
        YearFixture::TearDown();
    }
};

// A book test run on both storages: TEST_P and INSTANTIATE_BOTH_STORAGES.
template <class T> class OnBothStorages : public T, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // Set before T::SetUp so that the set-up code already sees the chosen storage; this-> is
        // needed because the base depends on T.
        this->OnServer = this->GetParam();
        T::SetUp();
    }
};

// Bool() yields false and true, so each TEST_P of the suite runs twice.
#define INSTANTIATE_BOTH_STORAGES(Suite) INSTANTIATE_TEST_SUITE_P(Storages, Suite, ::testing::Bool(), StorageName)
