// The two built-in event scenarios: both run through on a fresh data set,
// and a factory that yields no data set is refused.
#include "Engine/ExceptionScenarioChecks.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Platform/ErrorCodeException.h"
#include "storage/DesktopContext.h"

#include <MacErrors.h>

#include <gtest/gtest.h>

namespace {

using Vantrell::Merrow::ContextFactory;

// Makes a new desktop data set at each call and counts the calls.
struct DesktopFactory {
    Context* Make() {
        ++mCalls;
        return new DesktopContext(false);
    }
    int mCalls = 0;
};

Context* MakeNothing() {
    return nullptr;
}

TEST(ExceptionScenarioChecks, BothScenariosRunThrough) {
    FixedClock clock(Date(2008, 3, 17, 9, 0));
    DesktopFactory factory;
    const ContextFactory make(&factory, &DesktopFactory::Make);
    EXPECT_NO_THROW(Vantrell::Merrow::TestCreateExceptionSpecificTime(make));
    EXPECT_NO_THROW(Vantrell::Merrow::TestCreateExceptionNoTime(make));
    EXPECT_EQ(factory.mCalls, 2);
}

TEST(ExceptionScenarioChecks, AFactoryWithoutADataSetIsRefused) {
    for (const ContextFactory& factory : {ContextFactory(&MakeNothing), ContextFactory()}) {
        for (auto* check : {&Vantrell::Merrow::TestCreateExceptionSpecificTime,
                            &Vantrell::Merrow::TestCreateExceptionNoTime}) {
            try {
                check(factory);
                ADD_FAILURE() << "no exception";
            } catch (const ErrorCodeException& e) {
                EXPECT_EQ(e.GetErrorCode(), paramErr);
            }
        }
    }
}

} // namespace
