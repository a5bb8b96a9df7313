/*
 * Checks that QtNameFilters turns a '|'-separated filter of description and pattern pairs, ended
 * by '||', into Qt name filters joined by ';;'.
 */
#include "shell/ShellFileServices.h"

#include <gtest/gtest.h>

TEST(ShellFileServices, EveryFormatOfTheFilterBecomesAQtNameFilter)
{
    const struct {
        const char* filter;
        const char* expected;
    } cases[] = {
        {"KESP project(*.ksp)|*.ksp||", "KESP project (*.ksp)"},
        {"All pictures(*.ksi;*.bmp)|*.ksi;*.bmp|Jpeg file(*.jpg,*.jpeg)|*.jpg;*.jpeg|PCX|*.pcx||",
         "All pictures (*.ksi *.bmp);;Jpeg file (*.jpg *.jpeg);;PCX (*.pcx)"},
        {"", ""},
    };
    // Each failure prints the filter that caused it.
    for (const auto& c : cases)
        EXPECT_EQ(QtNameFilters(c.filter).toStdString(), c.expected) << c.filter;
}
