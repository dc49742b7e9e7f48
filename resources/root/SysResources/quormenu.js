// Drop-down menu runtime for navigation bars written by Barwright.
//
// A generated menu script calls, in this order:
//   quorMenu.write(html)   its style sheet, piece by piece
//   quorMenu.begin(loc, opacityStyle, frames)   the script's folder, its transparency style
//     and its animation frames, for the calls up to quorMenu.end()
//   startMainMenu(capImage, capHeight, capWidth, orientation, spacing, justification)
//   mainMenuItem(name, ext, height, width, link, target, alt, direction, rollover, cssClass)
//     once per button; the button's menu, if any, is the submenu of the same name
//   endMainMenu(capImage, capHeight, capWidth)
//   per submenu: startSubmenu(name, menuClass, width), then submenuItem(text, link, target,
//     cssClass) per entry ("---" is a separator) or mainMenuItem(...) for an entry that opens a
//     submenu of its own (its text in place of ext), then endSubmenu(name)
//   quorMenu.end()
// It does all that at once when this runtime is there; run before it (both loaded with async),
// it waits for the event "quormenuready" and has quorMenu.runAt(its script element, its
// calls) make them. Scripts of older bars call no write, begin or end: they write their style
// sheet themselves, leave their folder in the page's "loc", their transparency in "tr" and
// their frames in "menuFrames", and call animate().
//
// Orientation 1 is a column, 2 a row; justification 0 left, 2 centre, 1 right. Direction 2
// opens a menu below its button, 1 to the right and 3 to the left.
//
// Every visitor reaches the menus. A pointer opens them by hovering. The keyboard finds each
// button in the page's Tab order, with its menu closed: Enter, Space or Arrow Down opens it
// (Enter on an open button follows its link), Tab then walks its entries and on to the next
// button, the arrow keys move between entries and into submenus, and Esc closes the innermost
// menu and puts focus back on what opened it. A finger opens a menu by tapping its button once
// (a second tap follows the link, a tap anywhere else closes the menus). Screen readers hear a
// navigation disclosure: every button with a menu tells whether it is expanded.
//
// Nothing but the entry points above and the object quorMenu is put into the page's scope, so
// that the page's own names stay its own.
//
// The bar is written where its script tag stands, also when the script runs after the page was
// parsed (defer, async, inserted by another script), where document.write cannot write. Its
// menus stack above whatever the page positions, open inside the window, stay at their buttons
// while the page (or a box of it) scrolls or the page moves them otherwise, also under a fixed
// header, close when their button leaves what the visitor sees by any cause (the page scrolled,
// a slide turned, a panel slid away) or goes under the page's header, fade only their
// backgrounds when they are see-through, and under forced colours (a high-contrast theme) they
// keep an edge and their submenu arrows in the theme's colours. Where a menu opens and whether
// its button shows are judged by what the visitor sees (the visual viewport), not by what the
// pointer would reach: a page wider than a phone's screen, a pinch zoom or a scrolled phone
// still has every menu at its button and on the screen; a button the keyboard reaches outside
// that is brought into it at once, also on a page that scrolls smoothly, and its menu opens at
// the first key; a menu with no room beside its button or entry on either side opens below or
// above it, and covers it only where there is no room there either.
//
// While a menu is open, the arrow keys, Home and End are the menus' where the focus is in the
// bar, in a menu or on nothing in particular (an arrow with nowhere to go does nothing), and Esc
// is theirs wherever the focus is; so are their releases. Pressed with Shift, Ctrl, Alt or Meta
// they are the page's, and so are the arrows, Home and End in the page's own fields and links.
// The runtime's key handlers are the first on the window, on the way down, from the moment it
// runs: no handler of the page's on the window, the document or below sees the menus' keys,
// except one the page put on the window on the way down before this script ran (in a script
// ahead of it), which sees every key first.

(function () {
  if (window.quorMenu) return;  // a second bar on the page loads the runtime again

  var state = {
    bar: null,          // the open table of the bar, while its buttons are written
    submenu: null,      // the submenu being collected, while its entries are written
    script: null,       // { loc, opacity, frames } of the running script, from begin()
    menus: {},          // name -> { width, frames }
    items: {},          // name -> { direction, off, over }
    open: [],           // names of the open menus, outermost first
    closeTimer: null,
    closeDelay: 400,    // milliseconds between leaving the menus and their closing
    turned: {},         // name -> true while the menu opens the other way than its script says
    touch: null,        // { name, wasOpen } of the item a finger went down on
    anchor: null,       // the element of a bar script run late by runAt
    keptKeys: {},       // keyId -> true for each key held down whose press the menus kept
    styled: false,
    listening: false
  };

  var api = {
    begin: function (loc, opacityStyle, frames) {
      state.script = { loc: String(loc || ""), opacity: opacityOf(opacityStyle), frames: Number(frames) || 0 };
    },
    end: function () {
      state.script = null;
      flush();
    },
    // The script's HTML (its style sheet): written where the script stands.
    write: function (html) { emit(html); },
    // Runs write, a bar script's writing that came before this runtime (both loaded with
    // async), as if from script, the bar script's element: its HTML goes in front of it.
    runAt: function (script, write) {
      flush();
      state.anchor = script || null;
      try {
        write();
      } finally {
        state.anchor = null;
        flush();
      }
    },
    // For the page's own scripts: closes every menu, and names the open ones.
    close: function () { closeAll(); },
    openMenus: function () { return state.open.slice(0); }
  };
  window.quorMenu = api;
  // The menus' key handlers come first on the window, before any the page adds from here on.
  listen();

  // The names scripts of older bars call or read, given only when the page has none of its own.
  if (typeof window.IE5 == "undefined") window.IE5 = false;
  if (typeof window.animate == "undefined") window.animate = function () {};

  // The highest z-index there is: a page's own fixed bars and drop-downs (1000 and more in the
  // common toolkits) never cover a menu.
  var topLayer = "2147483647";

  // Where the bar's HTML goes. A script the parser runs where it meets it writes with
  // document.write; one that runs later cannot (the browser ignores the call), so its HTML is
  // held and put in front of its script element once the script has run.
  var held = null;  // { script, html }

  function canWrite(script) {
    return document.readyState == "loading" && (!script || (!script.async && !script.defer));
  }

  function emit(html) {
    var script = state.anchor || document.currentScript || null;
    if (held && held.script != script) flush();
    if (!held) {
      // A script run late by runAt is never written with document.write: outside the parser's
      // own run of a script, a write while the page loads would replace the page.
      if (!state.anchor && canWrite(script)) {
        document.write(html);
        return;
      }
      held = { script: script, html: "" };
      // After the script: a script's promise callbacks run as soon as it ends.
      if (typeof Promise == "function") Promise.resolve().then(flush);
      else setTimeout(flush, 0);
    }
    held.html += html;
  }

  function flush() {
    var what = held;
    held = null;
    if (!what || what.html == "") return;
    var body = document.body;
    if (what.script && body && body.contains(what.script)) what.script.insertAdjacentHTML("beforebegin", what.html);
    else if (body) body.insertAdjacentHTML("afterbegin", what.html);  // a script in the head
    // The page has been parsed: its menus' items are settled now.
    if (document.readyState != "loading") settle();
  }

  // What a page's style sheet may give every table, cell, link, picture or box (a width of
  // 100 %, padding and borders, another box model, a place of its own in a flex or grid layout,
  // a transform on hover): the bar's own elements take none of it.
  var boxReset = "margin:0;width:auto;min-width:0;max-width:none;min-height:0;max-height:none;" +
      "box-sizing:content-box;float:none;transform:none;flex:none;";
  // And what shapes a line of text besides its font.
  var textReset = "letter-spacing:normal;word-spacing:normal;text-transform:none;text-indent:0;white-space:normal;";
  // The table keeps to its own size also as an item of a flex or grid layout.
  var tableStyle = boxReset + "align-self:flex-start;justify-self:start;height:auto;padding:0;border:0;display:table;" +
      "table-layout:auto;border-collapse:separate;position:static;background:none;box-shadow:none;";
  var rowStyle = "display:table-row;height:auto;background:none;box-shadow:none;transform:none;";
  var cellStyle = boxReset + "height:auto;padding:0;border:0;display:table-cell;position:static;background:none;" +
      "box-shadow:none;vertical-align:middle;line-height:0;text-indent:0;";
  var linkStyle = boxReset + "height:auto;padding:0;border:0;display:inline-block;position:static;vertical-align:top;" +
      "background:none;box-shadow:none;line-height:0;";
  var imageStyle = "margin:0;padding:0;border:0;display:block;position:static;float:none;transform:none;" +
      "box-sizing:content-box;min-width:0;min-height:0;max-width:none;max-height:none;object-fit:fill;";

  // Declarations "a:b;c:d;" each made !important.
  function guard(declarations) {
    return declarations.replace(/;/g, " !important;");
  }
  // A style attribute of declarations that no style sheet of the page overrides.
  function styleOf(declarations) {
    return " style=\"" + guard(declarations) + "\"";
  }

  // The focus ring of the buttons and entries lies inside them: outside, the window's edge (a
  // menu at the left edge of the window), a header or the next button would hide a side of it.
  // It is two rings, black outside and white within, so that one of them stands out from
  // whatever lies around it: a dark or a light menu, a picture, the page.
  //
  // What forced colours (a high-contrast theme) would take from the menus: the shadow that
  // sets them off from the page, and the submenu arrows, pictures in the menu's own text colour.
  // In their place an edge and arrows of text, in the theme's colours.
  function addRules() {
    var head = document.head || document.getElementsByTagName("head")[0];
    if (!head || !document.createElement) return;
    var style = document.createElement("style");
    style.appendChild(document.createTextNode(
        ".quormenu a:focus-visible, .quormenu-bar a:focus-visible { outline: 2px solid #000; outline-offset: -2px; }" +
        ".quormenu a:focus-visible { box-shadow: inset 0 0 0 4px #fff; }" +
        ".quormenu-bar a:focus-visible img { outline: 2px solid #fff; outline-offset: -4px; }" +
        ".quormenu-bar a::before, .quormenu-bar a::after { content: none !important; display: none !important; }" +
        // A menu's entries: what a bar's own style sheet never sets is held here against the page's
        // rules; what it does set (padding, borders, font, line height) falls back to this where it
        // is silent, and to nothing of the page's, whose rules for "a" or "div" weigh less.
        ".quormenu {" + guard(boxReset + "height:auto;padding:0;display:block;") + "font-size: medium;" +
        " font-weight: normal; font-style: normal; line-height: normal; text-align: left; }" +
        ".quormenu > a {" + guard(boxReset + textReset) + "position: static !important; vertical-align: baseline !important;" +
        " display: block; padding: 0; border: 0 none; font-size: inherit; font-family: inherit; font-weight: inherit;" +
        " font-style: inherit; line-height: inherit; }" +
        ".quormenu > a::before, .quormenu > a::after { content: none; }" +
        ".quormenu-separator {" + guard(boxReset + "height:auto;padding:0;border:0;display:block;") + "}" +
        "@media (forced-colors: active) {" +
        ".quormenu { border: 1px solid CanvasText !important; }" +
        ".quormenu a.quormenu-opens { background-image: none !important; position: relative !important; }" +
        ".quormenu a.quormenu-opens::after { content: \"\\25B6\"; position: absolute; right: 2px; top: 50%;" +
        " margin-top: -0.5em; line-height: 1em; font-size: 0.75em; }" +
        ".quormenu a.quormenu-opens-left::after { content: \"\\25C0\"; left: 2px; right: auto; }" +
        "}" +
        // An entry whose submenu opens the other way than its script says (no room on that side)
        // points that way: its arrow picture points the other, so a drawn arrow takes its place,
        // in the entry's own text colour, in the room the picture had.
        ".quormenu a.quormenu-turned { background-image: none !important; position: relative !important; }" +
        ".quormenu a.quormenu-turned::after { content: \"\\25B6\"; position: absolute; right: 1px; left: auto; top: 50%;" +
        " margin-top: -0.5em; line-height: 1em; font-size: 9px; font-style: normal; font-weight: normal; }" +
        ".quormenu a.quormenu-turned-left::after { content: \"\\25C0\"; left: 1px; right: auto; }"));
    head.appendChild(style);
  }
  addRules();

  // Bar scripts that ran before this runtime (all loaded with async) wait for this.
  function announce() {
    var event;
    try {
      event = new Event("quormenuready");
    } catch (e) {
      if (!document.createEvent) return;
      event = document.createEvent("Event");
      event.initEvent("quormenuready", false, false);
    }
    document.dispatchEvent(event);
  }

  // The setting of the running script, or of an older script from the page's globals.
  function scriptLoc() {
    if (state.script) return state.script.loc;
    return typeof window.loc == "string" ? window.loc : "";
  }
  function scriptOpacity() {
    if (state.script) return state.script.opacity;
    return opacityOf(window.tr);
  }
  function scriptFrames() {
    if (state.script) return state.script.frames;
    return typeof window.menuFrames == "number" && window.menuFrames > 0 ? window.menuFrames : 0;
  }

  // The style sheet's transparency, for browsers that know only "opacity".
  function opacityOf(style) {
    var m = typeof style == "string" ? style.match(/-moz-opacity:([0-9.]+)/) : null;
    return m ? m[1] : "";
  }

  // Text for an HTML attribute value in double quotes.
  function attr(text) {
    return String(text).replace(/&(?!#?\w+;)/g, "&amp;").replace(/"/g, "&#34;").replace(/</g, "&lt;");
  }

  // A link without an address is left out of the Tab order; the menus' own must stay in it.
  function linkAttrs(link, target) {
    var html = link == "" ? " href=\"javascript:;\"" : " href=\"" + attr(link) + "\"";
    if (target != "") html += " target=\"" + attr(target) + "\"";
    if (isCurrentPage(link)) html += " aria-current=\"page\"";
    return html;
  }

  // True when link leads to the page being shown (its query and fragment aside).
  function isCurrentPage(link) {
    if (link == "" || /^javascript:/i.test(link)) return false;
    var a = document.createElement("a");
    a.href = link;
    var strip = function (u) { return String(u).replace(/[?#].*$/, ""); };
    return strip(a.href) == strip(window.location.href);
  }

  // The bar's table, rows, cells, links and pictures carry their whole layout in their style
  // attributes, weightier than any rule of the page's: on any page the bar has the size and the
  // shape it has on a bare one. A button's link frames its picture exactly, so that the focus
  // ring goes round the picture and no line of text adds a gap below it. The ring lies just
  // inside the picture: outside it, the next button's picture would cover its side, and the
  // window's edge (or a header's) its top on a bar at the top of the page.
  function cellOpen(align) {
    return "<td" + (align ? " align=\"" + align + "\"" : "") + styleOf(cellStyle + "text-align:" + (align || "left") + ";") + ">";
  }

  function picture(attributes, width, height) {
    return "<img " + attributes + " width=\"" + width + "\" height=\"" + height + "\"" +
        styleOf(imageStyle + "width:" + width + "px;height:" + height + "px;") + ">";
  }

  function row(cells) {
    return "<tr" + styleOf(rowStyle) + ">" + cells;
  }

  function capCell(capImage, capHeight, capWidth) {
    if (capImage == "") return "";
    var cell = cellOpen("") + picture("src=\"" + attr(scriptLoc() + capImage) + "\" alt=\"\"", capWidth, capHeight) + "</td>";
    return state.bar.vertical ? row(cell) + "</tr>" : cell;
  }

  window.startMainMenu = function (capImage, capHeight, capWidth, orientation, spacing, justification) {
    var align = justification == 2 ? "center" : (justification == 1 ? "right" : "left");
    state.bar = { vertical: orientation == 1, align: align };
    // A layout table: assistive technology reads the links, not a grid of cells.
    var html = "<table class=\"quormenu-bar\" role=\"presentation\" border=\"0\" cellspacing=\"" + spacing +
        "\" cellpadding=\"0\"" + styleOf(tableStyle + "border-spacing:" + (Number(spacing) || 0) + "px;") + "><tbody" +
        styleOf(rowStyle.replace("table-row", "table-row-group")) + ">";
    if (!state.bar.vertical) html += row("");
    html += capCell(capImage, capHeight, capWidth);
    emit(html);
  };

  window.endMainMenu = function (capImage, capHeight, capWidth) {
    var html = capCell(capImage, capHeight, capWidth);
    if (!state.bar.vertical) html += "</tr>";
    emit(html + "</tbody></table>");
    state.bar = null;
  };

  // What a button or an entry with a submenu says about its menu; the menu exists only once its
  // submenu call has come, so a name without one is corrected when the page has loaded.
  function popupAttrs(name) {
    return " aria-haspopup=\"true\" aria-expanded=\"false\" aria-controls=\"quormenu_" + name + "\"";
  }

  window.mainMenuItem = function (name, ext, height, width, link, target, alt, direction, rollover, cssClass) {
    if (state.submenu) {
      // An entry that opens a submenu of its own: ext holds its text.
      state.items[name] = { direction: direction };
      var opens = " quormenu-opens" + (direction == 3 ? " quormenu-opens-left" : "");
      state.submenu.classes = state.submenu.classes.concat(classList(cssClass));
      state.submenu.html += "<a id=\"" + name + "_item\" class=\"" + attr(cssClass) + opens + "\"" + popupAttrs(name) +
          linkAttrs(link, target) + ">" + ext + "</a>";
      return;
    }
    var loc = scriptLoc();
    var item = { direction: direction, off: loc + name + ext, over: rollover == 2 ? loc + name + "_over" + ext : "" };
    state.items[name] = item;
    if (item.over) {
      var preload = new Image();
      preload.src = item.over;
    }
    var cell = cellOpen(state.bar.align) + "<a id=\"" + name + "_item\"" + popupAttrs(name) + linkAttrs(link, target) +
        styleOf(linkStyle).replace(/"$/, "outline-offset:-2px\"") + ">" +
        picture("name=\"" + name + "\" src=\"" + attr(item.off) + "\" alt=\"" + alt + "\"", width, height) + "</a></td>";
    emit(state.bar.vertical ? row(cell) + "</tr>" : cell);
  };

  window.startSubmenu = function (name, menuClass, width) {
    state.submenu = { name: name, width: width, frames: scriptFrames(), opacity: scriptOpacity(),
      classes: classList(menuClass), own: classList(menuClass),
      // The shadow sets the menu off from the page whether or not it has a border. The menu's
      // place and its being hidden are its own, not only its style sheet's: a script whose
      // style sheet could not be written still has working menus. Its transparency is given
      // when it first opens (see fade).
      html: "<div id=\"quormenu_" + name + "\" class=\"quormenu " + attr(menuClass) + "\" style=\"width:" + width +
        "px !important;box-shadow:0 3px 10px rgba(0,0,0,0.22);" +
        "position:absolute;left:0px;top:0px;visibility:hidden;z-index:" + topLayer + "\">" };
  };

  function classList(text) {
    return String(text || "").split(/\s+/).filter(function (c) { return c != ""; });
  }

  window.submenuItem = function (text, link, target, cssClass) {
    var menu = state.submenu;
    if (text == "---") {
      menu.html += "<div class=\"quormenu-separator\">" + picture("src=\"" + attr(scriptLoc() + "---.gif") + "\" alt=\"\"",
          menu.width, 8) + "</div>";
      return;
    }
    menu.classes = menu.classes.concat(classList(cssClass));
    menu.html += "<a class=\"" + attr(cssClass) + "\"" + linkAttrs(link, target) + ">" + text + "</a>";
  };

  window.endSubmenu = function (name) {
    var menu = state.submenu;
    emit(menu.html + "</div>");
    state.menus[name] = { width: menu.width, frames: menu.frames, opacity: menu.opacity, classes: menu.classes,
      own: menu.own };
    state.submenu = null;
  };

  // The element of menu "name".
  function element(name) {
    return document.getElementById("quormenu_" + name);
  }

  function itemElement(name) {
    return document.getElementById(name + "_item");
  }

  // The level of a name: "x_b1" is 0 (a button), "x_b1_2" 1, and so on.
  function level(name) {
    var m = name.match(/_b\d+((_\d+)*)$/);
    return m ? m[1].split("_").length - 1 : 0;
  }

  function setExpanded(name, open) {
    var item = itemElement(name);
    if (item) item.setAttribute("aria-expanded", open ? "true" : "false");
  }

  // Closes the open menus from position "keep" of the chain on.
  function closeFrom(keep) {
    while (state.open.length > keep) {
      var name = state.open.pop();
      var menu = element(name);
      if (menu) {
        menu.style.visibility = "hidden";
        menu.style.clipPath = "";
      }
      setExpanded(name, false);
    }
  }

  function closeAll() {
    stay();
    closeFrom(0);
    restoreButtons("");
  }

  function isOpen(name) {
    for (var i = 0; i < state.open.length; i++)
      if (state.open[i] == name) return true;
    return false;
  }

  function stay() {
    if (state.closeTimer) {
      clearTimeout(state.closeTimer);
      state.closeTimer = null;
    }
  }

  function leave() {
    stay();
    state.closeTimer = setTimeout(function () {
      state.closeTimer = null;
      closeFrom(0);
      restoreButtons(focusedItem());
    }, state.closeDelay);
  }

  // The button that has the keyboard focus keeps its rollover image.
  function focusedItem() {
    var name = itemOf(document.activeElement);
    return name && level(name) == 0 ? name : "";
  }

  function restoreButtons(except) {
    for (var name in state.items) {
      var item = state.items[name];
      var image = item.over ? document.images[name] : null;
      if (image && name != except) image.src = item.off;
    }
  }

  function pageBox(el) {
    var r = el.getBoundingClientRect();
    var x = window.pageXOffset || document.documentElement.scrollLeft || 0;
    var y = window.pageYOffset || document.documentElement.scrollTop || 0;
    return { left: r.left + x, top: r.top + y, right: r.right + x, bottom: r.bottom + y };
  }

  function reducedMotion() {
    return !!(window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches);
  }

  function viewBox(el) {
    var r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  }

  // The window's visible area (less its scroll bars) in page coordinates, or in the window's own
  // for what is fixed. That is what the visitor sees, the visual viewport: on a phone whose page
  // is wider than its screen, or zoomed in, it is a part of the window's layout (which fixed
  // elements and getBoundingClientRect count from), at offsetLeft and offsetTop in it.
  function windowBox(fixed) {
    var x = fixed ? 0 : window.pageXOffset || document.documentElement.scrollLeft || 0;
    var y = fixed ? 0 : window.pageYOffset || document.documentElement.scrollTop || 0;
    var seen = window.visualViewport;
    if (seen && seen.width > 0 && seen.height > 0) {
      x += seen.offsetLeft || 0;
      y += seen.offsetTop || 0;
      return { left: x, top: y, right: x + seen.width, bottom: y + seen.height };
    }
    var root = document.compatMode == "BackCompat" && document.body ? document.body : document.documentElement;
    var width = window.innerWidth || root.clientWidth, height = window.innerHeight || root.clientHeight;
    if (root.clientWidth > 0) width = Math.min(width, root.clientWidth);
    if (root.clientHeight > 0) height = Math.min(height, root.clientHeight);
    return { left: x, top: y, right: x + width, bottom: y + height };
  }

  // True when el lies in a part of the page that stays where it is while the page scrolls (a
  // fixed header, say).
  function inFixedPart(el) {
    if (!window.getComputedStyle) return false;
    for (var e = el; e && e.nodeType == 1; e = e.parentNode)
      if (getComputedStyle(e).position == "fixed") return true;
    return false;
  }

  // Puts menu "name" beside what opens it: below or beside its button, or beside its entry in
  // the menu that holds the entry. A menu of a bar in a fixed part of the page is fixed too, so
  // that it stays at its button while the page scrolls; every other one is placed again when
  // anything scrolls (a bar in a scrolled box, a sticky header).
  function place(name) {
    var menu = element(name);
    var depth = level(name);
    var anchor = depth == 0 ? document.images[name] : itemElement(name);
    if (!menu || !anchor) return false;
    var fixed = inFixedPart(anchor);
    var boxOf = fixed ? viewBox : pageBox;
    var box = boxOf(anchor);
    var outer = depth == 0 ? box : boxOf(anchor.parentNode);
    var direction = state.items[name] ? state.items[name].direction : 2;
    menu.style.position = fixed ? "fixed" : "absolute";
    // Inside the window: a menu that would run past its right or bottom edge opens the other
    // way where there is room for it, else it is moved in as far as needed; the window's left
    // and top edges come first, so that a menu larger than the window shows its start.
    var width = menu.offsetWidth, height = menu.offsetHeight;
    var view = windowBox(fixed);
    var left, top;
    if (direction == 2) {
      left = box.left;
      top = box.bottom;
      if (top + height > view.bottom && box.top - height >= view.top) top = box.top - height;
    } else {
      var toRight = opensToRight(name, outer, width, view);
      state.turned[name] = toRight != (direction != 3);
      pointArrow(name, toRight);
      left = toRight ? outer.right : outer.left - width;
      top = box.top;
      // A menu with room on neither side of its button or its entry (a column, or a menu's
      // submenu, on a narrow or zoomed-in screen) would be moved in over it: below it leaves it
      // whole, or else above.
      if (left < view.left || left + width > view.right) {
        var below = box.bottom + height <= view.bottom, above = box.top - height >= view.top;
        if (below || above) {
          left = box.left;
          top = below ? box.bottom : box.top - height;
        }
      }
    }
    left = Math.max(view.left, Math.min(left, view.right - width));
    top = Math.max(view.top, Math.min(top, view.bottom - height));
    menu.style.left = left + "px";
    menu.style.top = top + "px";
    // The menu's left and top count from its containing block: the page's top left corner, or
    // the body when the page positions it (a margin, a transform), or the window. Where it
    // lands tells how far that block lies from the corner.
    var landed = boxOf(menu);
    if (landed.left != left || landed.top != top) {
      menu.style.left = (2 * left - landed.left) + "px";
      menu.style.top = (2 * top - landed.top) + "px";
    }
    return true;
  }

  // Whether menu "name", opening sideways from outer (the box of its button, or of the menu that
  // holds its entry), opens to the right: the way its script says, but a submenu goes on the way
  // its menu went (a menu turned to the left turns its submenus), and a menu turns where the
  // visible area has no room for it on its own side and room on the other.
  function opensToRight(name, outer, width, view) {
    var direction = state.items[name] ? state.items[name].direction : 2;
    var toRight = (direction != 3) != (level(name) > 0 && !!state.turned[name.replace(/_\d+$/, "")]);
    if (toRight && outer.right + width > view.right && outer.left - width >= view.left) toRight = false;
    else if (!toRight && outer.left - width < view.left && outer.right + width <= view.right) toRight = true;
    return toRight;
  }

  // The arrow of the entry that opens submenu "name" points the way the submenu opens.
  function pointArrow(name, toRight) {
    var entry = level(name) > 0 ? itemElement(name) : null;
    if (!entry || !entry.classList) return;
    var turned = toRight != (state.items[name].direction != 3);
    entry.classList.toggle("quormenu-turned", turned);
    entry.classList.toggle("quormenu-turned-left", turned && !toRight);
  }

  // The arrows of the entries of menu "name" (placed and about to show) that open submenus: each
  // points the way its submenu would open from where the menu now lies.
  function pointArrows(name) {
    var menu = element(name);
    if (!menu) return;
    var fixed = menu.style.position == "fixed";
    var outer = (fixed ? viewBox : pageBox)(menu), view = windowBox(fixed);
    var list = links(name);
    for (var i = 0; i < list.length; i++) {
      var sub = itemOf(list[i]);
      var submenu = sub && sub != name ? element(sub) : null;
      if (submenu) pointArrow(sub, opensToRight(sub, outer, submenu.offsetWidth, view));
    }
  }

  // Open menus go with their buttons. A button that the page (or a box of it) scrolled out of
  // the window, or under something of the page's (a fixed or sticky header), closes its menus:
  // drawn over the header they would hide it and take the pointer from its links. A new window
  // size only places them anew (a screenshot may make the window small for a moment).
  function follow(event) {
    if (event && event.type == "scroll" && state.open.length && !buttonShows(state.open[0])) {
      leaveButton();
      return;
    }
    for (var i = 0; i < state.open.length; i++) place(state.open[i]);
  }

  // Closes the menus of a button that has gone; the focus in them goes back to the button.
  function leaveButton() {
    var focused = menuOf(document.activeElement) != "";
    var button = itemElement(state.open[0]);
    closeAll();
    if (focused && button) {
      try {
        button.focus({ preventScroll: true });
      } catch (e) {
        button.focus();
      }
    }
  }

  // The page may move a button without scrolling anything: turn a slide, slide a panel away,
  // move or hide what holds the bar. While a menu is open, each frame looks where its button is:
  // gone from what the visitor sees, it closes the menus; moved, they go with it.
  var watching = false, watchedAt = "";

  function watch() {
    if (watching || !state.open.length || !window.requestAnimationFrame) return;
    watching = true;
    watchedAt = "";
    var look = function () {
      if (!state.open.length) {
        watching = false;
        return;
      }
      var image = document.images[state.open[0]];
      if (!image || !buttonOnScreen(state.open[0])) {
        watching = false;
        leaveButton();
        return;
      }
      var box = pageBox(image), at = [box.left, box.top, box.right, box.bottom].join(",");
      if (watchedAt && at != watchedAt) follow();
      watchedAt = at;
      window.requestAnimationFrame(look);
    };
    window.requestAnimationFrame(look);
  }

  // True when button "name" shows (see buttonOnScreen) and nothing of the page's covers its
  // middle (its own menus may). What covers it is what the visitor sees over it, not what the
  // pointer would reach there: a page may take the pointer from the part of it that holds the
  // bar (a slide's preview that is picked as a whole), and what takes no pointer over the bar is
  // the page's see-through decoration.
  function buttonShows(name) {
    var image = document.images[name];
    if (!image || !document.elementFromPoint) return true;
    if (!buttonOnScreen(name)) return false;
    var r = image.getBoundingClientRect();
    var x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    var style = image.style, was = style.getPropertyValue("pointer-events"), weight = style.getPropertyPriority("pointer-events");
    style.setProperty("pointer-events", "auto", "important");
    var hit = document.elementFromPoint(x, y);
    if (was) style.setProperty("pointer-events", was, weight);
    else style.removeProperty("pointer-events");
    return !hit || hit == image || itemOf(hit) == name || menuOf(hit) != "";
  }

  // True when the point (x, y) of the window's layout lies in what the visitor sees.
  function inView(x, y) {
    var view = windowBox(true);
    return x >= view.left && y >= view.top && x < view.right && y < view.bottom;
  }

  // True when button "name" is drawn and its middle lies in what the visitor sees: a button the
  // page has slid out of the window (a side bar folded away), hidden (a slide turned) or made
  // clear opens no menu, which would show away from it.
  function buttonOnScreen(name) {
    var image = document.images[name];
    if (!image || !image.getBoundingClientRect) return true;
    var r = image.getBoundingClientRect();
    if (!(r.right > r.left && r.bottom > r.top)) return false;  // not laid out: it or a parent is not displayed
    if (image.checkVisibility) {
      // (Under their first names too, as the first browsers to have it know them.)
      if (!image.checkVisibility({ opacityProperty: true, visibilityProperty: true, checkOpacity: true, checkVisibilityCSS: true }))
        return false;
    } else if (window.getComputedStyle && getComputedStyle(image).visibility == "hidden") {
      return false;
    }
    return inView((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  // Brings el into what the visitor sees at once: a page that scrolls smoothly would only begin
  // to move it there, and the menu would open away from its button.
  function bringIntoView(el) {
    if (!el || !el.scrollIntoView) return;
    try {
      el.scrollIntoView({ block: "nearest", inline: "nearest", behavior: "instant" });
    } catch (e) {
      el.scrollIntoView(false);
    }
  }

  // Opens menu "name" beside what opens it.
  function show(name) {
    var menu = element(name);
    var anchor = level(name) == 0 ? document.images[name] : itemElement(name);
    if (!menu || !anchor) return;
    // Menus live at the end of the page, so that no table or positioned parent moves them.
    // A menu is a stacking context of its own at the top of the range (also one whose older
    // script's style sheet gives it less).
    if (menu.parentNode != document.body) document.body.appendChild(menu);
    menu.style.zIndex = topLayer;
    fade(name, menu);
    place(name);
    pointArrows(name);
    menu.style.visibility = "visible";
    state.open.push(name);
    setExpanded(name, true);
    var frames = state.menus[name] ? state.menus[name].frames : 0;
    if (frames > 0 && !reducedMotion()) unfold(menu, frames);
    watch();
  }

  // A see-through menu fades its backgrounds only: its text, arrows and separators stay solid,
  // so that the text reads over whatever the page has beneath. The menu's rules in the bar's
  // style sheet take the transparency as the alpha of their background colours, and the page
  // shows through by the share the user chose, faded once: where the entries have backgrounds
  // of their own (their rules' and their highlights'), those fade and the menu's own background
  // under them goes clear, its separators taking the menu's colour as faded; where they have
  // none (older scripts), the menu's own background fades. Where the alpha would no longer let
  // text that reads on the solid colour (4.5:1) read over some page, white, black or any colour
  // between, every background of the menu fades less. Without its rules (a style sheet that
  // could not be written, or one the page keeps from scripts) the whole menu fades, as menus
  // always did.
  var fadedClasses = {};  // the classes of the menus done -> { found, separator } (see fadeRules)
  var fadedRules = [];    // the rules faded, each once (menus share their entries' rules)
  var fadedSeparators = [];  // per rule faded: the separators' colour where it was the menu's own made clear

  function fade(name, menu) {
    var info = state.menus[name];
    if (!info || info.faded) return;
    info.faded = true;
    var opacity = parseFloat(info.opacity);
    if (!(opacity >= 0 && opacity < 1)) return;
    var key = info.classes.slice(0).sort().join(" ");
    if (!fadedClasses.hasOwnProperty(key)) fadedClasses[key] = fadeRules(info.classes, info.own || [], opacity);
    var done = fadedClasses[key];
    if (!done.found) {
      menu.style.opacity = String(opacity);
      return;
    }
    for (var i = 0; done.separator && i < menu.childNodes.length; i++) {
      var part = menu.childNodes[i];
      if (part.nodeType == 1 && /(^|\s)quormenu-separator(\s|$)/.test(part.className)) part.style.backgroundColor = done.separator;
    }
  }

  // Fades the rules of classes (the menu's own among them) by opacity; says whether any was
  // found, and the colour the separators take where the menu's own background went clear.
  function fadeRules(classes, own, opacity) {
    var pattern = function (name) { return new RegExp("\\." + name.replace(/[^\w-]/g, "\\$&") + "(?![\\w-])"); };
    var patterns = [], ownPatterns = [];
    for (var i = 0; i < classes.length; i++) patterns.push(pattern(classes[i]));
    for (i = 0; i < own.length; i++) ownPatterns.push(pattern(own[i]));
    var rules = [], owned = [];
    var sheets = document.styleSheets || [];
    for (var s = 0; s < sheets.length; s++) {
      var list = null;
      try {
        list = sheets[s].cssRules;
      } catch (e) {
        list = null;  // another site's style sheet: never the bar's
      }
      for (var r = 0; list && r < list.length; r++) {
        var rule = list[r];
        if (!rule.selectorText || !rule.style) continue;
        for (var p = 0; p < patterns.length; p++) {
          if (patterns[p].test(rule.selectorText)) {
            rules.push(rule);
            var mine = false;
            for (var o = 0; o < ownPatterns.length; o++) mine = mine || ownPatterns[o].test(rule.selectorText);
            owned.push(mine);
            break;
          }
        }
      }
    }
    var alpha = opacity, grounds = [], found = false, entries = false, separator = "";
    for (i = 0; i < rules.length; i++) {
      var at = fadedRules.indexOf(rules[i]), done = at >= 0;
      var ground = done ? null : colourOf(rules[i].style.backgroundColor);
      grounds.push(ground && ground[3] == 1 ? ground : null);
      found = found || done;
      if (!owned[i] && (grounds[i] || done)) entries = true;
      if (done && fadedSeparators[at]) separator = fadedSeparators[at];
      var text = colourOf(rules[i].style.color);
      if (grounds[i] && text && text[3] == 1) alpha = Math.max(alpha, alphaToRead(text, ground, opacity));
    }
    for (i = 0; i < rules.length; i++) {
      if (!grounds[i]) continue;
      found = true;
      var rgb = grounds[i].slice(0, 3).join(", ");
      var clear = owned[i] && entries;
      if (clear) separator = "rgba(" + rgb + ", " + alpha + ")";
      fadedRules.push(rules[i]);
      fadedSeparators.push(clear ? separator : "");
      rules[i].style.setProperty("background-color", "rgba(" + rgb + ", " + (clear ? 0 : alpha) + ")",
                                 rules[i].style.getPropertyPriority("background-color"));
    }
    return { found: found, separator: separator };
  }

  // [red, green, blue, alpha] of a colour as a style sheet gives it back, or null.
  function colourOf(text) {
    var m = /^rgba?\(\s*([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\s*\)$/.exec(String(text || ""));
    return m ? [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined || m[4] === "" ? 1 : Number(m[4])] : null;
  }

  function luminance(c) {
    var sum = 0, weights = [0.2126, 0.7152, 0.0722];
    for (var i = 0; i < 3; i++) {
      var v = c[i] / 255;
      sum += weights[i] * (v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4));
    }
    return sum;
  }

  // The contrast of text on ground at alpha over the lightest and the darkest page, whichever is
  // less: every page colour gives a background between those two.
  function contrastOverAnyPage(text, ground, alpha) {
    var t = luminance(text), least = 21;
    for (var page = 0; page <= 255; page += 255) {
      var g = luminance([0, 1, 2].map(function (i) { return Math.round(alpha * ground[i] + (1 - alpha) * page); }));
      least = Math.min(least, (Math.max(t, g) + 0.05) / (Math.min(t, g) + 0.05));
    }
    return least;
  }

  // The least alpha from "least" up at which the text reads over any page; "least" when the text
  // does not read on the solid colour either (the colours are the user's, and stay).
  function alphaToRead(text, ground, least) {
    var need = 4.55;  // a little above 4.5: browsers round the colours they blend
    if (contrastOverAnyPage(text, ground, 1) < need || contrastOverAnyPage(text, ground, least) >= need) return least;
    var low = least, high = 1;
    for (var i = 0; i < 16; i++) {
      var middle = (low + high) / 2;
      if (contrastOverAnyPage(text, ground, middle) >= need) high = middle;
      else low = middle;
    }
    return Math.ceil(high * 100) / 100;
  }

  // Unfolds a menu from its top edge in "steps" steps of 50 ms.
  function unfold(menu, steps) {
    if (!("clipPath" in menu.style)) return;
    var step = 0;
    var next = function () {
      if (menu.style.visibility != "visible") return;
      step++;
      menu.style.clipPath = step >= steps ? "" : "inset(0 0 " + Math.round(100 * (1 - step / steps)) + "% 0)";
      if (step < steps) setTimeout(next, 50);
    };
    menu.style.clipPath = "inset(0 0 100% 0)";
    setTimeout(next, 50);
  }

  // Opens the menu of item "name" (a button or an entry with a submenu), closing every menu
  // that is not on its way; a menu that is open already stays as it is.
  function openItem(name) {
    stay();
    var item = state.items[name];
    var depth = level(name);
    if (depth == 0) {
      restoreButtons(name);
      if (item.over && document.images[name]) document.images[name].src = item.over;
    }
    if (isOpen(name)) {
      for (var i = 0; i < state.open.length; i++)
        if (state.open[i] == name) closeFrom(i + 1);
      return;
    }
    closeFrom(depth);
    if (!state.menus[name]) return;
    if (depth == 0 && !buttonOnScreen(name)) {
      // Opened by keys: the focus went to a button outside what a zoomed-in visitor sees.
      bringIntoView(document.images[name]);
      if (!buttonOnScreen(name)) return;
    }
    show(name);
  }

  // The name of the item (a button, or an entry that opens a submenu) an element belongs to, or "".
  function itemOf(el) {
    for (var e = el; e && e != document; e = e.parentNode) {
      var id = e.id || "";
      if (id.length > 5 && id.substring(id.length - 5) == "_item" && state.items[id.substring(0, id.length - 5)])
        return id.substring(0, id.length - 5);
    }
    return "";
  }

  // The name of the menu an element lies in, or "".
  function menuOf(el) {
    for (var e = el; e && e != document; e = e.parentNode) {
      var id = e.id || "";
      if (id.substring(0, 9) == "quormenu_" && state.menus[id.substring(9)]) return id.substring(9);
    }
    return "";
  }

  function links(name) {
    var menu = element(name);
    var list = [];
    if (!menu) return list;
    for (var i = 0; i < menu.childNodes.length; i++)
      if (menu.childNodes[i].tagName == "A") list.push(menu.childNodes[i]);
    return list;
  }

  // Pointer: hovering an item opens its menu, hovering a plain entry closes the deeper menus,
  // leaving them all closes them after a moment.
  function onOver(event) {
    if (state.touch) return;  // the tap that follows decides
    var name = itemOf(event.target);
    if (name) {
      openItem(name);
      return;
    }
    var menu = menuOf(event.target);
    if (menu) {
      stay();
      closeFrom(level(menu) + 1);
    }
  }

  function onOut(event) {
    if (!state.open.length && !itemOf(event.target)) return;
    var into = event.relatedTarget;
    if (into && (itemOf(into) || menuOf(into))) return;
    if (itemOf(event.target) || menuOf(event.target)) leave();
  }

  // A button with the keyboard focus shows as hovered.
  function onFocusIn(event) {
    var name = itemOf(event.target);
    if (!name || level(name) != 0) return;
    var item = state.items[name];
    restoreButtons(name);
    if (item.over && document.images[name]) document.images[name].src = item.over;
  }

  // Focus that leaves the bar and its menus closes them.
  function onFocusOut(event) {
    if (!itemOf(event.target) && !menuOf(event.target)) return;
    setTimeout(function () {
      var now = document.activeElement;
      if (!itemOf(now) && !menuOf(now)) closeAll();
    }, 0);
  }

  // A click on a button or an entry that opens a submenu. A finger has no hover: its first tap
  // opens the menu and keeps the page, a tap on an item whose menu is open follows the link.
  function onClick(event) {
    var name = itemOf(event.target);
    var touch = state.touch;
    state.touch = null;
    if (!name || !touch || touch.name != name || touch.wasOpen || !state.menus[name]) return;
    openItem(name);
    if (event.preventDefault) event.preventDefault();
  }

  function focusFirst(name) {
    var first = links(name)[0];
    if (first) first.focus();
  }

  // A key the menus act on goes no further: the page's own key handlers (one that turns to the
  // next page on Arrow Right, say) never see it, nor the key's release.
  function keep(event) {
    if (event.preventDefault) event.preventDefault();
    stopHere(event);
    if (event.type == "keydown") state.keptKeys[keyId(event)] = true;
  }
  // The key itself, the same when it goes down and when it comes up whatever the modifiers.
  function keyId(event) {
    return event.code || String(event.keyCode || event.key || "");
  }
  function onKeyUp(event) {
    var id = keyId(event);
    if (!state.keptKeys[id]) return;
    delete state.keptKeys[id];
    keep(event);
  }
  function stopHere(event) {
    if (event.stopImmediatePropagation) event.stopImmediatePropagation();
    if (event.stopPropagation) event.stopPropagation();
  }

  // Keys on an item with a menu, and in the menus. Menus live at the end of the page, so Tab is
  // led through an open menu as if it were written right after the item that opens it.
  function onKey(event) {
    // A release the menus missed (the window lost the focus meanwhile) holds back no later one.
    delete state.keptKeys[keyId(event)];
    var key = event.key || "";
    var code = event.keyCode;
    var focused = document.activeElement;
    var item = itemOf(focused);
    var isItem = item && itemElement(item) == focused && state.menus[item];
    var menu = menuOf(focused);
    var plain = !event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey;
    var escape = key == "Escape" || key == "Esc" || code == 27;
    var down = key == "ArrowDown" || key == "Down" || code == 40;
    var up = key == "ArrowUp" || key == "Up" || code == 38;
    var right = key == "ArrowRight" || key == "Right" || code == 39;
    var left = key == "ArrowLeft" || key == "Left" || code == 37;
    var home = key == "Home" || code == 36, end = key == "End" || code == 35;
    // While a menu is open, the arrows, Home and End are the menus' where the focus is in
    // the bar, in a menu or nowhere in particular; an arrow with nowhere to go does nothing.
    // With a modifier, or in the page's own fields and links, they are the page's.
    var ours = plain && (down || up || right || left || home || end) && state.open.length > 0 &&
        (item != "" || menu != "" || !focused || focused == document.body || focused == document.documentElement);
    if (escape && plain) {
      if (!state.open.length) return;
      var inner = state.open[state.open.length - 1];
      var owner = itemElement(inner);
      stay();
      closeFrom(state.open.length - 1);
      if (!state.open.length) restoreButtons(level(inner) == 0 ? inner : "");
      if (owner && (menu || owner == focused)) owner.focus();
      keep(event);
      return;
    }
    var opens = key == "Enter" || code == 13 || key == " " || key == "Spacebar" || code == 32;
    if (!plain) down = up = right = left = home = end = false;
    if (isItem && !event.altKey && !event.ctrlKey && !event.metaKey) {
      // A button opens downwards; an entry of a menu opens sideways, the up and down keys
      // moving on to the next entry.
      var sub = level(item) > 0;
      var into = sub ? right : down;
      if ((opens || into) && !isOpen(item)) {
        openItem(item);
        if (into) focusFirst(item);
        keep(event);
        return;
      }
      if (into) {
        focusFirst(item);
        keep(event);
        return;
      }
      if ((key == " " || key == "Spacebar" || code == 32) && isOpen(item) && !sub) {
        closeFrom(0);
        keep(event);
        return;
      }
      // Enter on an open item follows its link.
    }
    if (menu && (down || up || left || home || end)) {
      var list = links(menu);
      var index = -1;
      for (var i = 0; i < list.length; i++)
        if (list[i] == focused) index = i;
      if (left) {
        // Back to the entry or button that opened this menu.
        var opener = itemElement(menu);
        if (level(menu) > 0 && opener) {
          closeFrom(level(menu));
          opener.focus();
        }
      } else if (list.length) {
        var to = home ? 0 : end ? list.length - 1 :
            down ? (index + 1) % list.length : (index <= 0 ? list.length - 1 : index - 1);
        list[to].focus();
      }
      keep(event);
      return;
    }
    if (ours) {
      keep(event);
      return;
    }
    if (key != "Tab" && code != 9) return;
    if (!event.shiftKey && item && isOpen(item) && itemElement(item) == focused) {
      var first = links(item)[0];
      if (first) {
        first.focus();
        keep(event);
      }
      return;
    }
    if (!menu) return;
    list = links(menu);
    index = -1;
    for (i = 0; i < list.length; i++)
      if (list[i] == focused) index = i;
    if (event.shiftKey) {
      if (index == 0) {
        itemElement(menu).focus();
        keep(event);
      }
      return;
    }
    if (index != list.length - 1) return;
    // Past a menu's last entry: back to the item that opened it, and on from there when it is
    // the last entry of its own menu too; the browser's own Tab then goes on to what follows.
    var back = itemElement(menu);
    for (var outer = menuOf(back); outer; outer = menuOf(back)) {
      var siblings = links(outer);
      if (siblings[siblings.length - 1] != back) break;
      menu = outer;
      back = itemElement(outer);
    }
    stay();
    closeFrom(level(menu));
    if (back) back.focus();
    stopHere(event);  // the browser's own Tab goes on from there
  }

  // A finger or a pen goes down: note what it touches, and close the menus when that is none
  // of ours.
  function onTouch(event) {
    if (event.pointerType == "mouse") {
      state.touch = null;  // a tap that never became a click does not hold up the pointer
      return;
    }
    var name = itemOf(event.target);
    state.touch = name ? { name: name, wasOpen: isOpen(name) } : null;
    if (!name && !menuOf(event.target)) closeAll();
  }

  // Items whose submenu never came say so once the page is there.
  function settle() {
    for (var name in state.items) {
      if (state.menus[name]) continue;
      var item = itemElement(name);
      if (item) {
        item.removeAttribute("aria-haspopup");
        item.removeAttribute("aria-expanded");
        item.removeAttribute("aria-controls");
      }
    }
  }

  function listen() {
    if (state.listening || !document.addEventListener) return;
    state.listening = true;
    // On the window, on the way down: before any handler of the page's on the document or below.
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("keyup", onKeyUp, true);
    document.addEventListener(window.PointerEvent ? "pointerdown" : "touchstart", onTouch, true);
    document.addEventListener("mouseover", onOver, false);
    document.addEventListener("mouseout", onOut, false);
    document.addEventListener("focusin", onFocusIn, false);
    document.addEventListener("focusout", onFocusOut, false);
    document.addEventListener("click", onClick, false);
    document.addEventListener("DOMContentLoaded", settle, false);
    // Scrolling of the page or of any box in it (a scroll event reaches the document only on
    // its way down), and a new window size, move the buttons: open menus go with them.
    document.addEventListener("scroll", follow, true);
    window.addEventListener("resize", follow, false);
    // A pinch zoom, or the screen panned over a page wider than it, moves what the visitor sees.
    if (window.visualViewport && window.visualViewport.addEventListener) {
      window.visualViewport.addEventListener("scroll", follow, false);
      window.visualViewport.addEventListener("resize", follow, false);
    }
  }

  announce();
})();
