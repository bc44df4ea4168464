// A script's whose-clause over the tasks of one section: "name of every
// task of section 1 whose name contains "7"", resolved and answered through
// the object model, at 10,000 and 100,000 tasks.
#include "Mac/Sources/AETask.h"

#include "Engine/WishRecord.h"
#include "Interface/AppleEvents/AECoordinator.h"
#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/String.h"
#include "storage/DesktopContext.h"

#include <CoreServices/AEObjects.h>
#include <CoreServices/AppleEvents.h>

#include <benchmark/benchmark.h>

#include <string>

using namespace AppleEventWrappers;

namespace {

// The application whose 'Task' elements are the data set's sections.
class Application : public AECoordinator {
public:
    explicit Application(DesktopContext& context)
        : mContext(context) {}
    std::uint32_t GetAppleEventObjectClass() const override { return 'capp'; }
    // Answers 1 for 'Task' without looking at the document, which holds because the benchmark
    // makes exactly one section. Other classes go to the base class.
    std::int32_t CountElements(std::uint32_t elementClass) override {
        return elementClass == 'Task' ? 1 : Object::CountElements(elementClass);
    }
    // Elements count from 0 here, although a script's positions start at 1. Gives null for another
    // class, another index or a document without tasks.
    Object* FindElementByIndex(std::uint32_t elementClass, std::int32_t index) override {
        Wish section = mContext.FindFirstExistingWish();
        return elementClass == 'Task' && index == 0 && section
                   ? new Vantrell::Merrow::AETask(section.Get())
                   : nullptr;
    }

private:
    DesktopContext& mContext;
};

// Builds one section with all tasks directly under it, then sends the same request again and
// again. Names run from "Task 0", so of 10,000 tasks 3,439 have a 7 in their number and match.
void WhoseNameContains(benchmark::State& state) {
    DesktopContext context(false);
    Wish section = context.CreateBlankWish(0);
    section->StoreName(MacFramework::String::UTF8("Section"));
    Wish previous = section;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        Wish wish = context.CreateBlankWish(0);
        wish->StoreName(MacFramework::String::UTF8("Task " + std::to_string(i)));
        // Level 2 puts the task under the level 1 section. Moving previous along keeps the tasks
        // in the order of their numbers.
        wish->PlaceAfter(previous, 2);
        previous = wish;
    }
    // Nothing below names this object, but it answers for the 'Task' elements and so has to live
    // through the last dispatch.
    Application application(context);

    // The specifier is built from the outside in, each descriptor naming its container: the null
    // root stands for the application, then come section 1, its tasks that pass the test, and
    // their names.
    Desc root(typeNull, nullptr, 0U);
    const std::int32_t first = 1;
    Desc index(first);
    Desc sectionSpec('Task', &root, formAbsolutePosition, &index);
    // Stands for whichever task is being tested, so the comparison reads the name of each
    // candidate in turn.
    Desc examined(typeObjectBeingExamined, nullptr, 0U);
    const DescType name = 'pnam';
    Desc nameCode(typeType, &name, sizeof name);
    Desc examinedName(cProperty, &examined, formPropertyID, &nameCode);
    Desc seven(std::string("7"));
    Desc test(kAEContains, &examinedName, &seven);
    Desc tasks('Task', &sectionSpec, formTest, &test);
    Desc names(cProperty, &tasks, formPropertyID, &nameCode);

    AppleEvent event{typeNull, nullptr};
    AECreateAppleEvent(kAECoreSuite, kAEGetData, nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                       &event);
    // The parameter is copied into the event, which can therefore be built once and sent on every
    // pass.
    AEPutParamDesc(&event, keyDirectObject, &names);
    for (auto _ : state) {
        // Each pass needs an empty reply, because the handler writes its answer into it. It is
        // disposed of after a failed request too.
        AppleEvent reply{typeNull, nullptr};
        AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, kAutoGenerateReturnID,
                           kAnyTransactionID, &reply);
        if (AEDispatchAppleEvent(&event, &reply) != noErr) {
            state.SkipWithError("the request failed");
        }
        AEDisposeDesc(&reply);
    }
    AEDisposeDesc(&event);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(WhoseNameContains)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
