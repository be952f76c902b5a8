#pragma once
// The one generic builder: turns a layout description into a fresh tree.

#include <functional>
#include <string_view>

#include <quorin/engine/context.hpp>
#include <quorin/engine/widget.hpp>
#include <quorin/stu/description.hpp>
#include <quorin/stu/layout_result.hpp>

namespace quorin::stu {

/// Given the layout's file name, the node being set up (named, textured and
/// placed, but without parent, layout size or children) and its callback
/// name; returns the node's click handler. An empty handler registers nothing.
/// It may keep, change, move or take out any node it was given, this one or
/// an earlier one: build holds each node it still adds children to, and adds
/// them to it wherever it is (a node taken out gets its described children,
/// out of the tree). The node being set up must be left without a parent:
/// build adds it to the node that encloses it, and Node::addChild throws
/// quorin::Error when it has one. It must not let go of what build reads
/// after it returns: the description and the context. A layout library
/// refuses to be let go of while create() builds from it, and so does an
/// environment whose library or context it is (both print the rule and
/// abort); REQUIRES: a description or context held otherwise outlives the
/// build.
using CallbackProvider = std::function<engine::ClickHandler(
    std::string_view file, engine::Node& node, std::string_view callbackName)>;

/// Builds a fresh tree and result from `desc`:
/// 1. a result with the named-node lookup attached;
/// 2. the top node (name only, cascades off, no layout component);
/// 3. every further node depth first in document order, each set up in turn:
///    make it of its kind; its kind's properties; layout-component switch,
///    name, tag, cascades on; the common properties; the provider's handler;
///    the layout component; armature loading or blend function; added to the
///    node that encloses it;
/// 4. the action timeline (duration, speed);
/// 5. each timeline with its frames, added to it and bound to its labelled node;
/// 6. root.
/// A keyed result stores each node under its name when it is made, and each
/// timeline under its kind's key. Armature data files are registered with
/// the armature store of `context` when one is given. A description without
/// a plan is checked as prepare() checks it; with one, what the plan does not
/// hold (the top level, the animation and the timelines' frames) is checked
/// again, and timelines added or removed after prepare() are refused. All
/// throw quorin::Error.
LayoutResult build(const LayoutDesc& desc, const CallbackProvider& provider = {},
                   engine::Context* context = nullptr);

}  // namespace quorin::stu
