#pragma once
// Shader programs and program states, as records: there is no renderer, so
// a program keeps its source texts and a state the uniforms set on it, for
// tests to read.
//
//   auto program = ShaderProgram::create(vertSource, fragSource);
//   auto state = ProgramState::create(program);
//   state->setUniformVec2("resolution", {256, 128});
//   state->setUniformFloat("blurRadius", 6);
//   sprite->setProgramState(state);

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <quorin/engine/types.hpp>

namespace quorin::engine {

class ShaderProgram {
 public:
  using Ptr = std::shared_ptr<const ShaderProgram>;
  /// A program of the two stages. Throws quorin::Error when a source is empty.
  static Ptr create(std::string vertexSource, std::string fragmentSource);
  const std::string& vertexSource() const { return vert_; }
  const std::string& fragmentSource() const { return frag_; }

 private:
  ShaderProgram(std::string v, std::string f) : vert_(std::move(v)), frag_(std::move(f)) {}
  std::string vert_, frag_;
};

/// A uniform's value: one number or two.
using UniformValue = std::variant<double, Vec2>;

class ProgramState {
 public:
  using Ptr = std::shared_ptr<ProgramState>;
  /// A fresh state of `program`, without uniforms. Throws quorin::Error for null.
  static Ptr create(ShaderProgram::Ptr program);
  const ShaderProgram::Ptr& program() const { return program_; }

  void setUniformFloat(const std::string& name, double v) { uniforms_[name] = v; }
  void setUniformVec2(const std::string& name, Vec2 v) { uniforms_[name] = v; }
  /// The value set under `name`, or nothing.
  std::optional<UniformValue> uniform(std::string_view name) const;
  const std::map<std::string, UniformValue, std::less<>>& uniforms() const { return uniforms_; }

 private:
  explicit ProgramState(ShaderProgram::Ptr p) : program_(std::move(p)) {}
  ShaderProgram::Ptr program_;
  std::map<std::string, UniformValue, std::less<>> uniforms_;
};

}  // namespace quorin::engine
