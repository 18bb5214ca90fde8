#pragma once
// A text handed around without copies: made once, never changed, so any
// number of holders on any threads read the one copy. A long note goes from
// the editor to the repository, its published value and its write this way,
// where copying it at each hand-over would hold the main thread.

#include <memory>
#include <ostream>
#include <string>
#include <utility>

class SharedText {
public:
    /// The empty text.
    SharedText() = default;
    /// Takes `text` over; implicit, so a plain string can be handed where a
    /// shared one is asked for (it is moved, or copied once).
    SharedText(std::string text) : m_text(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}

    const std::string& str() const { return m_text ? *m_text : none(); }
    bool empty() const { return str().empty(); }
    std::size_t size() const { return str().size(); }

    /// The very same text, not merely an equal one: a compare that costs
    /// nothing however long the text.
    bool isSameAs(const SharedText& other) const
    {
        return m_text == other.m_text || (str().empty() && other.str().empty());
    }

    /// Equal texts; the same one without reading it.
    friend bool operator==(const SharedText& a, const SharedText& b) { return a.isSameAs(b) || a.str() == b.str(); }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
    friend std::ostream& operator<<(std::ostream& stream, const SharedText& text) { return stream << text.str(); }

private:
    static const std::string& none()
    {
        static const std::string none;
        return none;
    }

    std::shared_ptr<const std::string> m_text;
};
