#pragma once
// The state of the reference tables in this run, and the caches kept of
// them. Whatever may change reference rows (a reference file or script
// folder taken in, an edit in the reference book) calls changed(); a cache
// remembers the generation it was loaded at and loads again once it moved.
// The caches live as long as the data module, one of each type.

#include <QtGlobal>

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace taven {

class ReferenceData {
public:
    quint64 generation() const { return m_generation; }
    void changed() { ++m_generation; }

    // The cache of type T of this run, made on first use.
    template <class T>
    T& cache()
    {
        std::shared_ptr<void>& slot = m_caches[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

private:
    quint64 m_generation = 1;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_caches;
};

} // namespace taven
