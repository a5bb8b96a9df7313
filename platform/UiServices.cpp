/*
 * Gives UiServices its headless defaults and keeps the installed implementation in an atomic
 * pointer. GetUiServices loads that pointer on every call and falls back to the static default
 * while it is null.
 */
#include "platform/UiServices.h"

#include <QtGlobal>

#include <atomic>

namespace {

UiServices headlessServices;
std::atomic<UiServices*> installedServices{nullptr};

}  // namespace

void UiServices::Beep() {}

void UiServices::BeginWaitCursor() {}

void UiServices::EndWaitCursor() {}

bool UiServices::BrowseForFolder(const std::string&, std::string&)
{
    return false;
}

bool UiServices::ChooseItem(const std::string&, const std::string&, const std::vector<std::string>&, int&)
{
    return false;
}

void UiServices::ShowMessage(const std::string& text)
{
    qWarning("%s", text.c_str());
}

UiServices& GetUiServices()
{
    UiServices* services = installedServices.load();
    return services ? *services : headlessServices;
}

UiServices* InstallUiServices(UiServices* services)
{
    // exchange stores the new pointer and returns the previous one in a single atomic step.
    return installedServices.exchange(services);
}
