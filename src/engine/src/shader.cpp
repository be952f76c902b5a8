/*
 * Creates shader programs from two sources and the per-use state that holds uniform values for
 * one. Both factories refuse empty or null input, so a state made here starts with a program.
 */
#include <quorin/engine/shader.hpp>

#include <quorin/error.hpp>

namespace quorin::engine {

ShaderProgram::Ptr ShaderProgram::create(std::string vertexSource, std::string fragmentSource) {
  if (vertexSource.empty()) throw Error("ShaderProgram: empty vertex source");
  if (fragmentSource.empty()) throw Error("ShaderProgram: empty fragment source");
  return Ptr(new ShaderProgram(std::move(vertexSource), std::move(fragmentSource)));
}

ProgramState::Ptr ProgramState::create(ShaderProgram::Ptr program) {
  if (!program) throw Error("ProgramState: null program");
  return Ptr(new ProgramState(std::move(program)));
}

// nullopt means no value is stored under that name.
std::optional<UniformValue> ProgramState::uniform(std::string_view name) const {
  auto it = uniforms_.find(name);
  if (it == uniforms_.end()) return std::nullopt;
  return it->second;
}

}  // namespace quorin::engine
