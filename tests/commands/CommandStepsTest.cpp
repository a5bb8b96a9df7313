/*
 * Checks two helpers. JigLink links a jig into a drawing's view once and unlinks it when it leaves
 * scope. SubstituteName fills only the first %s of a prompt.
 */
#include "commands/CommandSteps.h"

#include "display/RubberBandJig.h"
#include "display/ViewContext.h"
#include "drawing/DrawingDatabase.h"

#include <gtest/gtest.h>

namespace {

// Walks the view's jig list from its head through next.
int32_t CountJigs(ViewContext& view)
{
    int32_t count = 0;
    for (Jig* jig = view.FirstJig(); jig; jig = jig->next)
        ++count;
    return count;
}

TEST(JigLink, LinksOnceAndLeavesTheListWithItsStepWhateverElseIsLinked)
{
    DrawingDatabase database;
    ViewContext& view = database.View();
    RubberBandJig band;
    RubberBandJig other;
    view.AddJig(&other);
    {
        RubberBandJig jig;
        JigLink link(&database, jig);
        link.Link();
        // A second Link adds nothing: the list holds this jig and other.
        link.Link();
        EXPECT_EQ(view.FirstJig(), &jig);
        EXPECT_EQ(CountJigs(view), 2);
        // A request links its band in front; the step ends without the request's end unlinking.
        view.AddJig(&band);
        EXPECT_EQ(CountJigs(view), 3);
    }
    // Leaving the scope removes only this jig; band stays at the head, still followed by other.
    EXPECT_EQ(CountJigs(view), 2);
    EXPECT_EQ(view.FirstJig(), &band);
    EXPECT_EQ(band.next, &other);
    view.ClearJigs();

    // Without a drawing nothing is linked.
    RubberBandJig loose;
    // With a null drawing, Link leaves the view untouched.
    JigLink none(nullptr, loose);
    none.Link();
    EXPECT_EQ(view.FirstJig(), nullptr);
}

TEST(SubstituteName, ReplacesOnlyTheFirstPlaceholderAndInterpretsNothingElse)
{
    EXPECT_EQ(SubstituteName("Specify radius of %s", "arc"), "Specify radius of arc");
    EXPECT_EQ(SubstituteName("%s %s %d %n", "arc"), "arc %s %d %n");
    EXPECT_EQ(SubstituteName("no name", "arc"), "no name");
}

}  // namespace
