/*
 * Keeps named conditions and lists in a tree and walks it depth first, calling the consumer's
 * events. Lookups ignore letter case and may create what is missing, so names within a list stay
 * unique. The walker reports inactive elements too and leaves the choice to the consumer, which
 * can ask for level, parent and effective activity during an event. Saving and loading are passed
 * to the attached store.
 */
#include "framework/search/SearchConditions.h"

#include <exception>

// A name held by the other kind raises the error even when nothing may be created. The returned
// pointer stays valid while the list grows, since only the owning pointers move; Clear ends its
// life. New elements start inactive.
template <class T> T* TSearchElementList::Lookup(const QString& name, bool create)
{
    if (TSearchElement* e = Find(name)) {
        if (auto* t = dynamic_cast<T*>(e))
            return t;
        throw EInvalidElement(QString::fromUtf8(SearchText::InvalidElement).arg(name));
    }
    if (!create)
        return nullptr;
    auto item = std::make_unique<T>();
    T* raw = item.get();
    Items.emplace_back(name, std::move(item));
    return raw;
}

TSearchCondition* TSearchElementList::FindCondition(const QString& name) { return Lookup<TSearchCondition>(name, AutoCreate); }
TSearchElementList* TSearchElementList::FindList(const QString& name) { return Lookup<TSearchElementList>(name, AutoCreate); }
TSearchCondition* TSearchElementList::GetCondition(const QString& name) { return Lookup<TSearchCondition>(name, true); }
TSearchElementList* TSearchElementList::GetList(const QString& name) { return Lookup<TSearchElementList>(name, true); }

TSearchElement* TSearchElementList::Find(const QString& name) const
{
    for (const auto& [n, e] : Items)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return e.get();
    return nullptr;
}

void TSearchElementList::ForEach(const std::function<void(TSearchElement&, const QString&)>& fn) const
{
    for (const auto& [n, e] : Items)
        fn(*e, n);
}

int TSearchElementList::ActiveCount() const
{
    int n = 0;
    for (const auto& item : Items)
        n += item.second->Active ? 1 : 0;
    return n;
}

void TSearchConditions::SaveToStore()
{
    if (!SearchCondStore)
        throw ESearchError(QString::fromUtf8(SearchText::NoStore));
    SearchCondStore->SaveConditions(*this);
}

void TSearchConditions::LoadFromStore()
{
    if (!SearchCondStore)
        throw ESearchError(QString::fromUtf8(SearchText::NoStore));
    // The store check comes first, so a missing store leaves the set untouched. Clear drops only
    // the children; ObjectID, RootIndex and the root's flags stay for the store to read.
    Clear();
    SearchCondStore->LoadConditions(*this);
}

void TSearchCondEngine::Execute()
{
    if (!SearchConditions)
        return;
    TSearchElementList& root = SearchConditions->RootList();
    FLevel = 0;
    Current = &root;
    FCurrentName = SearchConditions->RootIndex;
    Parent = nullptr;
    FParentName.clear();
    FActive = root.Active;
    std::exception_ptr err;
    try {
        if (OnStartElementListLevel) OnStartElementListLevel(*this, 0);
        if (OnProcessElementList) OnProcessElementList(*this, root, FCurrentName);
        WalkList(root);
    } catch (...) {
        err = std::current_exception();
    }
    // The end event fires even after an error, so a consumer can release what it made at the
    // start. An exception from the end event itself replaces the earlier one.
    try {
        if (OnEndElementListLevel) OnEndElementListLevel(*this, 0);
    } catch (...) {
        FLevel = 0;
        throw;
    }
    FLevel = 0;
    if (err)
        std::rethrow_exception(err);
}

void TSearchCondEngine::WalkList(TSearchElementList& list)
{
    const int savedLevel = FLevel;
    TSearchElement* savedCurrent = Current;
    const QString savedName = FCurrentName;
    TSearchElementList* savedParent = Parent;
    const QString savedParentName = FParentName;
    const bool savedActive = FActive;
    auto restore = [&] {
        FLevel = savedLevel;
        Current = savedCurrent;
        FCurrentName = savedName;
        Parent = savedParent;
        FParentName = savedParentName;
        FActive = savedActive;
    };

    // The root's children are level 1, those of its sub-lists level 2. On entry the current name
    // is still that of this list, so it becomes the parent name.
    const int level = ++FLevel;
    Parent = &list;
    FParentName = savedName;
    FActive = savedActive && list.Active;
    std::exception_ptr err;
    try {
        if (OnStartElementListLevel) OnStartElementListLevel(*this, level);
        // Handlers must not add or remove children of a list being walked, as that invalidates the
        // iteration; FindCondition with AutoCreate on can add one.
        for (const auto& [name, element] : list.Children()) {
            Current = element.get();
            FCurrentName = name;
            if (auto* sub = dynamic_cast<TSearchElementList*>(element.get())) {
                // Fired while level, parent and activity still describe the enclosing list; the
                // sub-list's own Active counts only once WalkList has entered it.
                if (OnProcessElementList) OnProcessElementList(*this, *sub, name);
                WalkList(*sub);
            } else if (auto* cond = dynamic_cast<TSearchCondition*>(element.get())) {
                if (OnProcessCondition) OnProcessCondition(*this, *cond, name);
            }
        }
    } catch (...) {
        err = std::current_exception();
    }
    try {
        if (OnEndElementListLevel) OnEndElementListLevel(*this, level);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    if (err)
        std::rethrow_exception(err);
}
