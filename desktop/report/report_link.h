// The observer pair between report-model objects and the windows that show them, and the keyed
// owning list the model keeps its sections, items and columns in. Update hints can be held back
// while an object is rebuilt and are then delivered once each, in the order first queued.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "desktop/core/str.h"

template <typename T>
class CLinkBase;

template <typename T>
class CLinkView {
public:
    CLinkView() = default;
    CLinkView(const CLinkView&) = delete;
    CLinkView& operator=(const CLinkView&) = delete;
    // A window that goes away must not stay on its model's view list.
    virtual ~CLinkView() { Detach(); }
    virtual void Attach(CLinkBase<T>& model) {
        Detach();
        model.AddView(this);
    }
    virtual void Detach() {
        if (m_model) m_model->RemoveView(this);
    }
    virtual void OnUpdate(unsigned long hint) = 0;
    CLinkBase<T>* GetModel() const { return m_model; }

private:
    friend class CLinkBase<T>;
    CLinkBase<T>* m_model = nullptr;
};

template <typename T>
class CLinkBase {
public:
    CLinkBase() = default;
    CLinkBase(const CLinkBase&) = delete;
    CLinkBase& operator=(const CLinkBase&) = delete;
    virtual ~CLinkBase() {
        for (CLinkView<T>* v : m_views) v->m_model = nullptr;
    }
    virtual void AddView(CLinkView<T>* view) {
        m_views.push_back(view);
        view->m_model = this;
    }
    // Null detaches every view.
    virtual void RemoveView(CLinkView<T>* view) {
        if (!view) {
            for (CLinkView<T>* v : m_views) v->m_model = nullptr;
            m_views.clear();
            return;
        }
        auto it = std::find(m_views.begin(), m_views.end(), view);
        if (it == m_views.end()) return;
        (*it)->m_model = nullptr;
        m_views.erase(it);
    }
    virtual CLinkView<T>* GetView(size_t index) const {
        return index < m_views.size() ? m_views[index] : nullptr;
    }
    virtual size_t GetViewCount() const { return m_views.size(); }
    virtual void UpdateView(CLinkView<T>* view, unsigned long hint) { view->OnUpdate(hint); }

    void NotifyViews(unsigned long hint) {
        if (m_hold == 0 && GetView(0)) {
            // A view may detach itself while updating: walk a copy.
            std::vector<CLinkView<T>*> views = m_views;
            for (CLinkView<T>* v : views) UpdateView(v, hint);
            auto it = std::find(m_queued.begin(), m_queued.end(), hint);
            if (it != m_queued.end()) m_queued.erase(it);
            return;
        }
        if (GetViewCount() == 0) return;
        // Hint 0 stands for every change: it replaces what is queued and absorbs later hints.
        if (hint == 0) {
            m_queued.assign(1, 0);
            return;
        }
        if (std::find(m_queued.begin(), m_queued.end(), 0ul) != m_queued.end()) return;
        if (std::find(m_queued.begin(), m_queued.end(), hint) == m_queued.end())
            m_queued.push_back(hint);
    }
    void BeginUpdate() { ++m_hold; }
    void EndUpdate() {
        if (m_hold > 0) --m_hold;
        if (m_hold != 0) return;
        std::vector<unsigned long> queued = m_queued;
        for (unsigned long hint : queued) NotifyViews(hint);
    }
    int GetHoldCount() const { return m_hold; }
    const std::vector<unsigned long>& GetQueuedHints() const { return m_queued; }

private:
    std::vector<CLinkView<T>*> m_views;
    std::vector<unsigned long> m_queued;
    int m_hold = 0;
};

// A doubly ended list of owned objects, each under a key. Nodes live on the heap, so a node (and
// the object it holds) keeps its address while others are added or removed.
template <typename T, typename K>
class CPtrDListNode {
public:
    CPtrDListNode(std::unique_ptr<T> object, K key) : m_object(std::move(object)), m_key(key) {}
    virtual ~CPtrDListNode() = default;
    virtual void SetKey(const K& key) { m_key = key; }
    T* Get() const { return m_object.get(); }
    const K& GetKey() const { return m_key; }
    std::unique_ptr<T>& Owned() { return m_object; }

private:
    std::unique_ptr<T> m_object;
    K m_key;
};

template <typename T, typename K>
class CPtrDList {
public:
    using Node = CPtrDListNode<T, K>;

    explicit CPtrDList(bool uniqueKeys = false) : m_unique(uniqueKeys) {}
    CPtrDList(CPtrDList&&) noexcept = default;
    CPtrDList& operator=(CPtrDList&&) noexcept = default;

    // With unique keys a node of the same key is deleted first.
    Node* Append(std::unique_ptr<T> object, const K& key) {
        if (m_unique) {
            auto it = std::find_if(m_nodes.begin(), m_nodes.end(),
                                   [&](const auto& n) { return n->GetKey() == key; });
            if (it != m_nodes.end()) m_nodes.erase(it);
        }
        m_nodes.push_back(std::make_unique<Node>(std::move(object), key));
        return m_nodes.back().get();
    }
    Node* FindKey(const K& key) const {
        for (const auto& n : m_nodes)
            if (n->GetKey() == key) return n.get();
        return nullptr;
    }
    Node* FindObject(const T* object) const {
        for (const auto& n : m_nodes)
            if (n->Get() == object) return n.get();
        return nullptr;
    }
    bool RemoveObject(const T* object) {
        auto it = std::find_if(m_nodes.begin(), m_nodes.end(),
                               [&](const auto& n) { return n->Get() == object; });
        if (it == m_nodes.end()) return false;
        m_nodes.erase(it);
        return true;
    }
    void RemoveAll() { m_nodes.clear(); }
    size_t GetCount() const { return m_nodes.size(); }
    bool IsEmpty() const { return m_nodes.empty(); }
    Node* GetNode(size_t i) const { return i < m_nodes.size() ? m_nodes[i].get() : nullptr; }
    T* GetAt(size_t i) const { return i < m_nodes.size() ? m_nodes[i]->Get() : nullptr; }
    std::vector<std::unique_ptr<Node>>& Nodes() { return m_nodes; }
    const std::vector<std::unique_ptr<Node>>& Nodes() const { return m_nodes; }

private:
    std::vector<std::unique_ptr<Node>> m_nodes;
    bool m_unique;
};

class CNamedObject {
public:
    CNamedObject() = default;
    explicit CNamedObject(CStr name) : m_name(std::move(name)) {}
    virtual ~CNamedObject() = default;
    const CStr& GetName() const { return m_name; }
    void SetName(const CStr& name) { m_name = name; }

protected:
    CStr m_name;
};

// Class tag and stream version of a report-model record; the version read selects the optional
// fields of older records.
class CReportVersionCtrl {
public:
    CReportVersionCtrl(uint16_t tag, uint16_t version) : m_tag(tag), m_version(version) {}
    uint16_t GetTag() const { return m_tag; }
    uint16_t GetStreamVersion() const { return m_version; }
    uint16_t GetVersionRead() const { return m_versionRead; }

protected:
    uint16_t m_tag;
    uint16_t m_version;
    uint16_t m_versionRead = 0;
};
