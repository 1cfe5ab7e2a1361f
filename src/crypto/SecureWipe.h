// SPDX-License-Identifier: GPL-3.0-or-later
// Wiping of secrets (passwords, keys, shares, key schedules) that the optimiser may not remove.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace tamrel::crypto {

void SecureWipe(void* data, std::size_t length) noexcept;

template <typename T>
void SecureWipeObject(T& object) noexcept {
  SecureWipe(&object, sizeof(T));
}

// A password or other secret text: wiped when it goes away or is replaced.
class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::string text) : m_text(std::move(text)) {}
  SecretString(const SecretString& other) : m_text(other.m_text) {}
  // Copied, then wiped: a moved-from short string would keep the characters in its own buffer.
  // NOLINTNEXTLINE(performance-move-constructor-init)
  SecretString(SecretString&& other) noexcept : m_text(other.m_text) { other.Wipe(); }
  SecretString& operator=(const SecretString& other) {
    if (this != &other) {
      Wipe();
      m_text = other.m_text;
    }
    return *this;
  }
  SecretString& operator=(SecretString&& other) noexcept {
    if (this != &other) {
      Wipe();
      m_text = other.m_text;
      other.Wipe();
    }
    return *this;
  }
  ~SecretString() { Wipe(); }

  const std::string& str() const { return m_text; }
  std::string& str() { return m_text; }
  bool empty() const { return m_text.empty(); }
  void Wipe() noexcept {
    SecureWipe(m_text.data(), m_text.size());
    m_text.clear();
  }

 private:
  std::string m_text;
};

}  // namespace tamrel::crypto
