/*
 * Owns a set of layers and finds them by case-insensitive name or by handle. Layers enter through
 * Add, which makes the list their owner, and are deleted by RemoveAll, DeleteByName and
 * DeleteByHandle. CopyFrom brings the list in line with another list by handle. Layers that the
 * other list lacks move into setAside_ instead of being deleted, so a later CopyFrom can restore
 * the same objects. Save writes every handle and then every layer record, and Load claims the
 * listed layers from the archive.
 */
#include "drawing/GxLayerList.h"

#include "drawing/NameCompare.h"
#include "drawing/ProjectArchive.h"

#include <algorithm>
#include <utility>

GX_IMPLEMENT_OBJECT_CLASS(GxLayerList, GxObject)

GxLayerList::~GxLayerList()
{
    RemoveAll();
}

GxLayer* GxLayerList::FindLayer(std::string_view name) const
{
    for (GxLayer* layer : layers_) {
        if (NamesEqualNoCase(layer->Name(), name))
            return layer;
    }
    return nullptr;
}

bool GxLayerList::Contains(const GxObject* object) const
{
    return std::find(layers_.begin(), layers_.end(), object) != layers_.end();
}

GxLayer* GxLayerList::FindByHandle(ObjectHandle handle) const
{
    for (GxLayer* layer : layers_) {
        if (layer->Handle() == handle)
            return layer;
    }
    return nullptr;
}

bool GxLayerList::Add(GxLayer* layer)
{
    // A null layer counts as added, and nothing is owned.
    if (!layer)
        return true;
    if (!layers_.Add(layer))
        return false;
    // The owner is set only once the array has accepted the layer.
    layer->SetOwner(this);
    return true;
}

GxLayer* GxLayerList::AddNewLayer()
{
    // If Add fails, the unique_ptr frees the new layer; otherwise the list takes it over.
    auto layer = std::make_unique<GxLayer>();
    if (!Add(layer.get()))
        return nullptr;
    return layer.release();
}

GxLayer* GxLayerList::GetOrCreateLayer(std::string_view name)
{
    if (GxLayer* layer = FindLayer(name))
        return layer;
    // Returns null if the array refuses the new layer.
    GxLayer* layer = AddNewLayer();
    if (layer)
        layer->SetName(name);
    return layer;
}

void GxLayerList::RemoveAll()
{
    // Only the listed layers are deleted here; the set-aside layers stay in setAside_.
    for (GxLayer* layer : layers_)
        delete layer;
    layers_.Clear();
}

void GxLayerList::MoveDefaultsToFront(std::span<const std::string_view> names)
{
    // Pulls the layer matching each default name to its index. For example, names {"0",
    // "Defpoints"} turn [A, 0, Defpoints] into [0, A, Defpoints], then [0, Defpoints, A]. Names
    // beyond the layer count are ignored.
    const int32_t count = Count();
    for (int32_t i = 0; i < static_cast<int32_t>(names.size()) && i < count; ++i) {
        for (int32_t j = i + 1; j < count; ++j) {
            if (NamesEqualNoCase(layers_[j]->Name(), names[static_cast<size_t>(i)]))
                std::swap(layers_[i], layers_[j]);
        }
    }
}

GxLayer* GxLayerList::TakeAt(int32_t index)
{
    GxLayer* taken = layers_[index];
    const int32_t last = Count() - 1;
    // The last layer fills the gap, so order is not kept: TakeAt(0) on [A, B, C] leaves [C, B].
    layers_[index] = layers_[last];
    layers_[last] = nullptr;
    layers_.SetSize(last);
    return taken;
}

void GxLayerList::RemoveLayer(GxLayer* layer)
{
    // Walking down means the layer moved into index i comes from an index already checked, so
    // every occurrence is taken out. The layers are not deleted.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        if (layers_[i] == layer)
            TakeAt(i);
    }
}

bool GxLayerList::DeleteByName(std::string_view name)
{
    bool found = false;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        if (NamesEqualNoCase(layers_[i]->Name(), name)) {
            delete TakeAt(i);
            found = true;
        }
    }
    return found;
}

bool GxLayerList::DeleteByHandle(ObjectHandle handle)
{
    bool found = false;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        if (layers_[i]->Handle() == handle) {
            delete TakeAt(i);
            found = true;
        }
    }
    return found;
}

void GxLayerList::SortByName()
{
    // std::sort is not stable, so layers whose names differ only in case may end up in any order.
    std::sort(layers_.begin(), layers_.end(),
              [](const GxLayer* a, const GxLayer* b) { return CompareNamesNoCase(a->Name(), b->Name()) < 0; });
}

std::unique_ptr<GxLayer> GxLayerList::TakeSetAside(ObjectHandle handle)
{
    for (auto it = setAside_.begin(); it != setAside_.end(); ++it) {
        if ((*it)->Handle() == handle) {
            std::unique_ptr<GxLayer> layer = std::move(*it);
            setAside_.erase(it);
            return layer;
        }
    }
    return nullptr;
}

void GxLayerList::CopyFrom(const GxObject& source)
{
    GxObject::CopyFrom(source);
    if (!source.IsKindOf(&classDescriptor) || &source == this)
        return;
    const auto& other = static_cast<const GxLayerList&>(source);

    for (const GxLayer* sourceLayer : other.layers_) {
        // A layer with the same handle is updated in place.
        if (GxLayer* layer = FindByHandle(sourceLayer->Handle())) {
            layer->CopyFrom(*sourceLayer);
            continue;
        }
        // A layer that was set aside comes back as the same object, so the entities that still point
        // at it are on the right layer again.
        std::unique_ptr<GxLayer> layer = TakeSetAside(sourceLayer->Handle());
        if (!layer)
            layer = std::make_unique<GxLayer>();
        layer->CopyFrom(*sourceLayer);
        // If Add fails, the unique_ptr frees the layer.
        if (Add(layer.get()))
            layer.release();
    }

    // Runs after the additions, so only layers missing from the source are taken out.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        if (!other.FindByHandle(layers_[i]->Handle()))
            setAside_.emplace_back(TakeAt(i));
    }
}

bool GxLayerList::Save(ProjectArchive& archive) const
{
    // Layout: u32 count, each handle in compact form, then each layer's own record in the same
    // order.
    if (!GxObject::Save(archive) || !archive.WriteU32(static_cast<uint32_t>(Count())))
        return false;
    for (const GxLayer* layer : layers_) {
        if (!archive.WriteCompactHandle(layer->Handle()))
            return false;
    }
    for (const GxLayer* layer : layers_) {
        if (!layer->WriteRecord(archive))
            return false;
    }
    return true;
}

bool GxLayerList::Load(ProjectArchive& archive)
{
    RemoveAll();
    // The whole record is read before any layer is claimed: a damaged record takes none with it.
    std::vector<ObjectHandle> handles;
    if (!GxObject::Load(archive) || !archive.ReadHandleList(handles) || !archive.CheckRecordEnd(*this)
        || !layers_.Reserve(static_cast<int32_t>(handles.size())))
        return false;
    for (const ObjectHandle handle : handles) {
        // Claimed: a handle listed twice gives the layer once, so the list never owns it twice.
        auto* layer = static_cast<GxLayer*>(archive.ClaimObject(handle, &GxLayer::classDescriptor));
        // A layer the array refuses goes back to the archive, so nothing owns it twice.
        if (layer && !Add(layer))
            archive.Unclaim(handle);
    }
    return true;
}
