/*
 * Implements the in-process TWAIN data source manager. TwainManagerEntry forwards every triplet to
 * one function-local Manager. Its Entry holds a lock for the whole call, answers DAT_STATUS, sends
 * source triplets to the one open TwainDataSource, and handles DAT_PARENT and DAT_IDENTITY itself.
 * MSG_OPENDSM builds the source list from the registered providers, and MSG_CLOSEDSM discards it.
 * A refused call stores its condition code, which the next DAT_STATUS query returns once.
 * LoadTwainManager hands out this entry point unless another loader is installed.
 */
#include "raster/TwainManager.h"

#include "platform/UiServices.h"
#include "raster/SaneTwainSource.h"
#include "raster/TwainDataSource.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Every member but the provider map is guarded by mutex_, which Entry holds throughout; the
// providers have their own lock, so SetProvider never waits on mutex_.
class Manager {
public:
    TW_UINT16 Entry(TW_IDENTITY* origin, TW_IDENTITY* destination, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data);
    void SetProvider(const std::string& name, TwainSourceProvider provider)
    {
        std::lock_guard lock(providersMutex_);
        // An empty std::function removes the name, so even the built-in "sane" provider can be
        // withdrawn.
        if (provider)
            providers_[name] = std::move(provider);
        else
            providers_.erase(name);
    }

private:
    // Keeps the reason for the next DAT_STATUS query, so each refusal path is a single return
    // statement.
    TW_UINT16 Fail(TW_UINT16 condition)
    {
        condition_ = condition;
        return TWRC_FAILURE;
    }
    TW_UINT16 Open(TW_IDENTITY* origin, MessageTarget** parent);
    TW_UINT16 Close();
    TW_UINT16 HandleIdentity(TW_UINT16 msg, TW_IDENTITY* identity);
    TW_UINT16 OpenSource(TW_IDENTITY* identity);
    TW_UINT16 UserSelect(TW_IDENTITY* identity);
    TwainDataSource* Find(const TW_IDENTITY& identity);
    void MakeSources();

    std::mutex mutex_;
    bool open_ = false;
    MessageTarget* parent_ = nullptr;
    std::vector<std::unique_ptr<TwainDataSource>> sources_;
    // Index into sources_; reset to 0 on each open and changed only by MSG_USERSELECT.
    size_t defaultSource_ = 0;
    size_t nextSource_ = 0;  // of MSG_GETNEXT
    // Non-owning pointer into sources_, null when no source is open; at most one is open at a
    // time.
    TwainDataSource* openSource_ = nullptr;
    TW_UINT16 condition_ = TWCC_SUCCESS;

    std::mutex providersMutex_;
    // A std::map is ordered by name, so MakeSources calls the providers, and lists their sources,
    // in name order.
    std::map<std::string, TwainSourceProvider> providers_{{"sane", &MakeSaneTwainSources}};
};

Manager& TheManager()
{
    static Manager manager;
    return manager;
}

// Null selects the built-in manager; atomic so the loader can be swapped on one thread while
// another loads.
std::atomic<TwainManagerLoader> installedLoader{nullptr};

void CopyIdentity(TW_IDENTITY& to, const TW_IDENTITY& from)
{
    std::memcpy(&to, &from, sizeof(TW_IDENTITY));
}

TW_UINT16 Manager::Entry(TW_IDENTITY* origin, TW_IDENTITY* destination, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                         TW_MEMREF data)
{
    std::lock_guard lock(mutex_);
    if (!origin)
        return Fail(TWCC_BADPROTOCOL);
    // Answered before any destination check, so the query works with or without a destination;
    // reading clears the condition, so a second query gives TWCC_SUCCESS.
    if (dg == DG_CONTROL && dat == DAT_STATUS) {
        // The condition of the last failed call, whether the manager or the source refused it.
        if (msg != MSG_GET || !data)
            return Fail(TWCC_BADPROTOCOL);
        static_cast<TW_STATUS*>(data)->ConditionCode = condition_;
        condition_ = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    if (destination && !(dg == DG_CONTROL && dat == DAT_IDENTITY)) {
        // A triplet for the source: it must be the open one.
        if (!openSource_ || destination->Id != openSource_->Identity().Id)
            return Fail(TWCC_BADDEST);
        TW_UINT16 condition = TWCC_SUCCESS;
        const TW_UINT16 code = openSource_->Handle(dg, dat, msg, data, condition);
        // TWRC_DSEVENT and TWRC_NOTDSEVENT are normal answers to MSG_PROCESSEVENT and leave the
        // stored condition alone; other codes such as TWRC_XFERDONE or TWRC_CANCEL store whatever
        // the source reported.
        if (code != TWRC_SUCCESS && code != TWRC_DSEVENT && code != TWRC_NOTDSEVENT)
            condition_ = condition;
        return code;
    }
    if (dg != DG_CONTROL)
        return Fail(TWCC_BADPROTOCOL);
    switch (dat) {
    case DAT_PARENT:
        if (msg == MSG_OPENDSM)
            return Open(origin, static_cast<MessageTarget**>(data));
        if (msg == MSG_CLOSEDSM)
            return Close();
        return Fail(TWCC_BADPROTOCOL);
    case DAT_IDENTITY:
        if (!open_)
            return Fail(TWCC_SEQERROR);
        // The identity to act on is the destination when given, otherwise the data pointer, where
        // the session passes it.
        return HandleIdentity(msg, destination ? destination : static_cast<TW_IDENTITY*>(data));
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 Manager::Open(TW_IDENTITY* origin, MessageTarget** parent)
{
    if (open_)
        return Fail(TWCC_SEQERROR);
    if (!parent || !*parent)
        return Fail(TWCC_BADVALUE);
    // The application is Id 1 and sources get 2 and up, so Find can read Id 0 as "no Id".
    origin->Id = 1;
    parent_ = *parent;
    MakeSources();
    open_ = true;
    return TWRC_SUCCESS;
}

void Manager::MakeSources()
{
    sources_.clear();
    std::vector<TwainSourceProvider> providers;
    {
        std::lock_guard lock(providersMutex_);
        for (const auto& [name, provider] : providers_)
            providers.push_back(provider);
    }
    for (const TwainSourceProvider& provider : providers) {
        for (std::unique_ptr<TwainDataSource>& source : provider()) {
            if (source)
                sources_.push_back(std::move(source));
        }
    }
    // Ids follow list position: three sources get 2, 3 and 4, renumbered on every open.
    for (size_t i = 0; i < sources_.size(); ++i)
        sources_[i]->Identity().Id = static_cast<TW_UINT32>(i + 2);
    defaultSource_ = 0;
    nextSource_ = 0;
}

TW_UINT16 Manager::Close()
{
    // Refused while a source is open, which is why CloseManager closes the source first.
    if (!open_ || openSource_)
        return Fail(TWCC_SEQERROR);
    open_ = false;
    parent_ = nullptr;
    sources_.clear();
    return TWRC_SUCCESS;
}

TwainDataSource* Manager::Find(const TW_IDENTITY& identity)
{
    // The first source matching a non-zero Id or a non-empty product name wins; an identity with
    // Id 0 and a scanner's name finds that scanner.
    for (const auto& source : sources_) {
        if ((identity.Id != 0 && source->Identity().Id == identity.Id) ||
            (identity.ProductName[0] != '\0' &&
             std::strncmp(source->Identity().ProductName, identity.ProductName, sizeof(identity.ProductName)) == 0))
            return source.get();
    }
    // An empty identity opens the default source, as the manager on Windows does.
    if (identity.Id == 0 && identity.ProductName[0] == '\0' && defaultSource_ < sources_.size())
        return sources_[defaultSource_].get();
    return nullptr;
}

TW_UINT16 Manager::HandleIdentity(TW_UINT16 msg, TW_IDENTITY* identity)
{
    if (!identity)
        return Fail(TWCC_BADVALUE);
    switch (msg) {
    case MSG_GETDEFAULT:
        if (sources_.empty())
            return Fail(TWCC_NODS);
        CopyIdentity(*identity, sources_[defaultSource_]->Identity());
        return TWRC_SUCCESS;
    case MSG_GETFIRST:
        // MSG_GETFIRST rewinds the cursor and falls into MSG_GETNEXT; TWRC_ENDOFLIST ends the walk
        // without storing a condition.
        nextSource_ = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        if (nextSource_ >= sources_.size())
            return TWRC_ENDOFLIST;
        CopyIdentity(*identity, sources_[nextSource_++]->Identity());
        return TWRC_SUCCESS;
    case MSG_USERSELECT:
        return UserSelect(identity);
    case MSG_OPENDS:
        return OpenSource(identity);
    case MSG_CLOSEDS:
        // An empty identity resolves to the default source, so it closes the open source only when
        // that source is the default.
        if (!openSource_ || Find(*identity) != openSource_)
            return Fail(TWCC_SEQERROR);
        openSource_->Close();
        openSource_ = nullptr;
        return TWRC_SUCCESS;
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 Manager::UserSelect(TW_IDENTITY* identity)
{
    if (sources_.empty())
        return Fail(TWCC_NODS);
    std::vector<std::string> names;
    for (const auto& source : sources_)
        names.emplace_back(source->Identity().ProductName);
    // Preselects the source the identity names, or the default when it names none.
    int chosen = static_cast<int>(defaultSource_);
    if (TwainDataSource* current = Find(*identity))
        for (size_t i = 0; i < sources_.size(); ++i)
            if (sources_[i].get() == current)
                chosen = static_cast<int>(i);
    // The list is a window: the lock is not held while the user chooses.
    mutex_.unlock();
    const bool picked = GetUiServices().ChooseItem("Select Source", "Sources:", names, chosen);
    mutex_.lock();
    // Another thread may have reopened the manager while the lock was released, so the answer is
    // checked against the current list; a dismissed choice gives TWRC_CANCEL without a condition.
    if (!picked || chosen < 0 || static_cast<size_t>(chosen) >= sources_.size())
        return TWRC_CANCEL;
    defaultSource_ = static_cast<size_t>(chosen);
    CopyIdentity(*identity, sources_[defaultSource_]->Identity());
    return TWRC_SUCCESS;
}

TW_UINT16 Manager::OpenSource(TW_IDENTITY* identity)
{
    if (openSource_)
        return Fail(TWCC_SEQERROR);  // one source at a time
    TwainDataSource* source = Find(*identity);
    if (!source)
        return Fail(TWCC_NODS);
    if (!source->Open(parent_))
        return Fail(TWCC_OPERATIONERROR);
    openSource_ = source;
    // Copied back so the caller learns the assigned Id, which later source triplets must carry as
    // their destination.
    CopyIdentity(*identity, source->Identity());
    return TWRC_SUCCESS;
}

DSMENTRYPROC BuiltInManager()
{
    return &TwainManagerEntry;
}

} // namespace

void RegisterTwainSourceProvider(const std::string& name, TwainSourceProvider provider)
{
    TheManager().SetProvider(name, std::move(provider));
}

TW_UINT16 TwainManagerEntry(TW_IDENTITY* origin, TW_IDENTITY* destination, TW_UINT32 dg, TW_UINT16 dat,
                            TW_UINT16 msg, TW_MEMREF data)
{
    return TheManager().Entry(origin, destination, dg, dat, msg, data);
}

DSMENTRYPROC LoadTwainManager()
{
    const TwainManagerLoader loader = installedLoader.load();
    // An installed loader's result is returned as it is, null meaning no manager; the built-in
    // manager is used only when no loader is installed.
    return loader ? loader() : BuiltInManager();
}

void InstallTwainManagerLoader(TwainManagerLoader loader)
{
    installedLoader.store(loader);
}
