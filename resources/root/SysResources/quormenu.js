// Drop-down menu runtime for navigation bars written by Barwright.
//
// A generated menu script calls, in this order:
//   startMainMenu(capImage, capHeight, capWidth, orientation, spacing, justification)
//   mainMenuItem(name, ext, height, width, link, target, alt, direction, rollover, cssClass)
//     once per button; the button's menu, if any, is the submenu of the same name
//   endMainMenu(capImage, capHeight, capWidth)
//   per submenu: startSubmenu(name, menuClass, width), then submenuItem(text, link, target,
//     cssClass) per entry ("---" is a separator) or mainMenuItem(...) for an entry that opens a
//     submenu of its own (its text in place of ext), then endSubmenu(name)
// Submenus come after the items that open them, so items find their menus by name when they
// are hovered, never when they are written. Image names are taken with the script's "loc" as
// it is at the time of each call: the script clears it when it is done.
//
// Orientation 1 is a column, 2 a row; justification 0 left, 2 centre, 1 right. Direction 2
// opens a menu below its button, 1 to the right and 3 to the left.
//
// Every visitor reaches the menus: a pointer opens them by hovering; the keyboard by focusing a
// button (Tab walks into its open menu, through its entries and on to the next button, Esc
// closes it); a finger by tapping a button once (a second tap follows its link, a tap anywhere
// else closes the menus).

var IE5 = false;

var quorMenu = {
  bar: null,          // the open table of the bar, while its buttons are written
  submenu: null,      // the submenu being collected, while its entries are written
  menus: {},          // name -> { element, level, width, opacity }
  items: {},          // name -> { direction, image, off, over }
  open: [],           // names of the open menus, outermost first
  closeTimer: null,
  animated: false,
  closeDelay: 400,    // milliseconds between leaving the menus and their closing
  touch: null,        // { name, wasOpen } of the item a finger went down on
  passing: false,     // focus is being handed back to an item, which then opens nothing
  listening: false
};

// Text for an HTML attribute value in double quotes.
function quorAttr(text) {
  return String(text).replace(/&(?!#?\w+;)/g, "&amp;").replace(/"/g, "&#34;").replace(/</g, "&lt;");
}

function quorLinkAttrs(link, target) {
  var html = "";
  if (link != "") html += " href=\"" + quorAttr(link) + "\"";
  if (target != "") html += " target=\"" + quorAttr(target) + "\"";
  return html;
}

function quorCapCell(capImage, capHeight, capWidth) {
  if (capImage == "") return "";
  var cell = "<td><img src=\"" + quorAttr(loc + capImage) + "\" alt=\"\" width=\"" + capWidth +
      "\" height=\"" + capHeight + "\" border=\"0\"></td>";
  return quorMenu.bar.vertical ? "<tr>" + cell + "</tr>" : cell;
}

function startMainMenu(capImage, capHeight, capWidth, orientation, spacing, justification) {
  var align = justification == 2 ? "center" : (justification == 1 ? "right" : "left");
  quorMenu.bar = { vertical: orientation == 1, align: align };
  var html = "<table class=\"quormenu-bar\" border=\"0\" cellspacing=\"" + spacing + "\" cellpadding=\"0\">";
  if (!quorMenu.bar.vertical) html += "<tr>";
  html += quorCapCell(capImage, capHeight, capWidth);
  document.write(html);
}

function endMainMenu(capImage, capHeight, capWidth) {
  var html = quorCapCell(capImage, capHeight, capWidth);
  if (!quorMenu.bar.vertical) html += "</tr>";
  document.write(html + "</table>");
  quorMenu.bar = null;
}

// The events of a button or of an entry that opens a submenu.
function quorItemEvents(name) {
  return " onmouseover=\"quorEnterItem('" + name + "')\" onmouseout=\"quorLeave('" + name + "')\"" +
      " onfocus=\"quorFocusItem('" + name + "')\" onblur=\"quorLeave('" + name + "')\"" +
      " onclick=\"return quorClick(event,'" + name + "')\"";
}

// A link without an address is left out of the Tab order; the menus' own must stay in it.
function quorLinkOrFocus(link, target) {
  return link == "" ? " href=\"javascript:;\"" + quorLinkAttrs("", target) : quorLinkAttrs(link, target);
}

function mainMenuItem(name, ext, height, width, link, target, alt, direction, rollover, cssClass) {
  quorListen();
  var events = quorItemEvents(name);
  if (quorMenu.submenu) {
    // An entry that opens a submenu of its own: ext holds its text.
    quorMenu.items[name] = { direction: direction };
    quorMenu.submenu.html += "<a id=\"" + name + "_item\" class=\"" + quorAttr(cssClass) + "\"" +
        " aria-haspopup=\"true\" aria-expanded=\"false\"" + quorLinkOrFocus(link, target) + events + ">" + ext + "</a>";
    return;
  }
  var off = loc + name + ext;
  quorMenu.items[name] = {
    direction: direction,
    off: off,
    over: rollover == 2 ? loc + name + "_over" + ext : ""
  };
  if (rollover == 2) {
    var preload = new Image();
    preload.src = quorMenu.items[name].over;
  }
  var cell = "<td align=\"" + quorMenu.bar.align + "\"><a id=\"" + name + "_item\"" +
      quorLinkOrFocus(link, target) + events + "><img name=\"" + name + "\" src=\"" +
      quorAttr(off) + "\" alt=\"" + alt + "\" width=\"" + width + "\" height=\"" + height +
      "\" border=\"0\"></a></td>";
  document.write(quorMenu.bar.vertical ? "<tr>" + cell + "</tr>" : cell);
}

function startSubmenu(name, menuClass, width) {
  var opacity = "";
  if (typeof(tr) == "string") {
    // The style sheet's transparency, for browsers that know only "opacity".
    var m = tr.match(/-moz-opacity:([0-9.]+)/);
    if (m) opacity = m[1];
  }
  quorMenu.submenu = { name: name, width: width, opacity: opacity,
    // The shadow sets the menu off from the page whether or not it has a border.
    html: "<div id=\"quormenu_" + name + "\" class=\"" + quorAttr(menuClass) + "\" role=\"menu\" style=\"width:" +
      width + "px;box-shadow:0 3px 10px rgba(0,0,0,0.22);" + (opacity != "" ? "opacity:" + opacity + ";" : "") + "\"" +
      " onmouseover=\"quorStay()\" onmouseout=\"quorLeave('')\">" };
}

function submenuItem(text, link, target, cssClass) {
  var menu = quorMenu.submenu;
  var events = " onmouseover=\"quorEnterEntry('" + menu.name + "')\"";
  if (text == "---") {
    menu.html += "<div class=\"quormenu-separator\"" + events + "><img src=\"" + quorAttr(loc + "---.gif") +
        "\" alt=\"\" width=\"" + menu.width + "\" height=\"8\" border=\"0\" style=\"display:block\"></div>";
    return;
  }
  events += " onfocus=\"quorEnterEntry('" + menu.name + "')\" onblur=\"quorLeave('')\"";
  menu.html += "<a class=\"" + quorAttr(cssClass) + "\"" + quorLinkOrFocus(link, target) + events + ">" + text + "</a>";
}

function endSubmenu(name) {
  document.write(quorMenu.submenu.html + "</div>");
  quorMenu.menus[name] = { width: quorMenu.submenu.width };
  quorMenu.submenu = null;
}

function animate() {
  quorMenu.animated = true;
}

// The element of menu "name".
function quorElement(name) {
  return document.getElementById("quormenu_" + name);
}

// The level of a name: "x_b1" is 0 (a button), "x_b1_2" 1, and so on.
function quorLevel(name) {
  var m = name.match(/_b\d+((_\d+)*)$/);
  return m ? m[1].split("_").length - 1 : 0;
}

// Closes the open menus from position "keep" of the chain on.
function quorCloseFrom(keep) {
  while (quorMenu.open.length > keep) {
    var name = quorMenu.open.pop();
    var menu = quorElement(name);
    if (menu) menu.style.visibility = "hidden";
    quorExpanded(name, false);
  }
}

function quorExpanded(name, open) {
  var item = document.getElementById(name + "_item");
  if (item) item.setAttribute("aria-expanded", open ? "true" : "false");
}

function quorIsOpen(name) {
  for (var i = 0; i < quorMenu.open.length; i++)
    if (quorMenu.open[i] == name) return true;
  return false;
}

function quorStay() {
  if (quorMenu.closeTimer) {
    clearTimeout(quorMenu.closeTimer);
    quorMenu.closeTimer = null;
  }
}

function quorLeave(name) {
  var item = quorMenu.items[name];
  quorStay();
  quorMenu.closeTimer = setTimeout(function () {
    quorMenu.closeTimer = null;
    quorCloseFrom(0);
    quorRestoreButtons("");
  }, quorMenu.closeDelay);
}

function quorRestoreButtons(except) {
  for (var name in quorMenu.items) {
    var item = quorMenu.items[name];
    var image = item.over ? document.images[name] : null;
    if (image && name != except) image.src = item.off;
  }
}

function quorPageBox(element) {
  var r = element.getBoundingClientRect();
  var x = window.pageXOffset || document.documentElement.scrollLeft || 0;
  var y = window.pageYOffset || document.documentElement.scrollTop || 0;
  return { left: r.left + x, top: r.top + y, right: r.right + x, bottom: r.bottom + y };
}

// Opens menu "name" beside the box of what opens it (a button, or an entry of the menu box
// "outer").
function quorShow(name, box, outer, direction) {
  var menu = quorElement(name);
  if (!menu) return;
  // Menus live at the end of the page, so that no table or positioned parent moves them.
  if (menu.parentNode != document.body) document.body.appendChild(menu);
  if (direction == 2) {
    menu.style.left = box.left + "px";
    menu.style.top = box.bottom + "px";
  } else if (direction == 3) {
    menu.style.left = (outer.left - menu.offsetWidth) + "px";
    menu.style.top = box.top + "px";
  } else {
    menu.style.left = outer.right + "px";
    menu.style.top = box.top + "px";
  }
  menu.style.visibility = "visible";
  quorMenu.open.push(name);
  quorExpanded(name, true);
  if (quorMenu.animated) quorUnfold(menu);
}

// Unfolds a menu from its top edge in menuFrames steps of 50 ms.
function quorUnfold(menu) {
  var steps = typeof(menuFrames) == "number" && menuFrames > 0 ? menuFrames : 0;
  if (!steps || !("clipPath" in menu.style)) return;
  var step = 0;
  var next = function () {
    step++;
    menu.style.clipPath = step >= steps ? "" : "inset(0 0 " + Math.round(100 * (1 - step / steps)) + "% 0)";
    if (step < steps) setTimeout(next, 50);
  };
  menu.style.clipPath = "inset(0 0 100% 0)";
  setTimeout(next, 50);
}

// The pointer is on a button, or on an entry that opens a submenu.
function quorEnterItem(name) {
  quorStay();
  var item = quorMenu.items[name];
  var level = quorLevel(name);
  if (level == 0) {
    quorRestoreButtons(name);
    if (item.over && document.images[name]) document.images[name].src = item.over;
  }
  quorCloseFrom(level);
  if (!quorMenu.menus[name]) return;
  var anchor = level == 0 ? document.images[name] : document.getElementById(name + "_item");
  if (!anchor) return;
  var box = quorPageBox(anchor);
  var outer = level == 0 ? box : quorPageBox(anchor.parentNode);
  quorShow(name, box, outer, item.direction);
}

// The pointer is on a plain entry of menu "menuName": deeper menus close.
function quorEnterEntry(menuName) {
  quorStay();
  quorCloseFrom(quorLevel(menuName) + 1);
}

// Focus reaches an item: as a pointer on it, unless the menus are handing focus back to it.
function quorFocusItem(name) {
  if (!quorMenu.passing) quorEnterItem(name);
}

// A click on a button or an entry that opens a submenu. A finger has no hover: its first tap
// opens the menu and keeps the page, a tap on an item whose menu is open follows the link.
function quorClick(event, name) {
  var touch = quorMenu.touch;
  quorMenu.touch = null;
  if (!touch || touch.name != name || touch.wasOpen || !quorMenu.menus[name]) return true;
  quorEnterItem(name);
  quorStay();
  if (event && event.preventDefault) event.preventDefault();
  return false;
}

// The name of the item (a button, or an entry with a submenu) an element belongs to, or "".
function quorItemOf(element) {
  for (var e = element; e && e != document; e = e.parentNode) {
    var id = e.id || "";
    if (id.length > 5 && id.substring(id.length - 5) == "_item" && quorMenu.items[id.substring(0, id.length - 5)])
      return id.substring(0, id.length - 5);
  }
  return "";
}

// The name of the menu an element lies in, or "".
function quorMenuOf(element) {
  for (var e = element; e && e != document; e = e.parentNode) {
    var id = e.id || "";
    if (id.substring(0, 9) == "quormenu_" && quorMenu.menus[id.substring(9)]) return id.substring(9);
  }
  return "";
}

function quorLinks(name) {
  var menu = quorElement(name);
  var links = [];
  if (!menu) return links;
  for (var i = 0; i < menu.childNodes.length; i++)
    if (menu.childNodes[i].tagName == "A") links.push(menu.childNodes[i]);
  return links;
}

// Moves focus to an item without opening its menu again.
function quorPassFocus(element) {
  quorMenu.passing = true;
  try { element.focus(); } finally { quorMenu.passing = false; }
}

// Menus live at the end of the page, so the keyboard is led through them as if each were
// written right after the item that opens it.
function quorKey(event) {
  var key = event.key || "";
  var focused = document.activeElement;
  if (key == "Escape" || key == "Esc" || event.keyCode == 27) {
    if (!quorMenu.open.length) return;
    var inner = quorMenu.open[quorMenu.open.length - 1];
    var inside = quorMenuOf(focused) == inner;
    quorStay();
    quorCloseFrom(quorMenu.open.length - 1);
    if (!quorMenu.open.length) quorRestoreButtons(quorItemOf(focused));
    var owner = document.getElementById(inner + "_item");
    if (inside && owner) quorPassFocus(owner);
    return;
  }
  if (key != "Tab" && event.keyCode != 9) return;
  var item = quorItemOf(focused);
  if (!event.shiftKey && item && quorIsOpen(item) && document.getElementById(item + "_item") == focused) {
    var first = quorLinks(item)[0];
    if (first) {
      first.focus();
      event.preventDefault();
    }
    return;
  }
  var name = quorMenuOf(focused);
  if (!name) return;
  var links = quorLinks(name);
  var index = -1;
  for (var i = 0; i < links.length; i++)
    if (links[i] == focused) index = i;
  if (event.shiftKey) {
    if (index == 0) {
      quorPassFocus(document.getElementById(name + "_item"));
      event.preventDefault();
    }
    return;
  }
  if (index != links.length - 1) return;
  // Past a menu's last entry: back to the item that opened it, and on from there when it is the
  // last entry of its own menu too; the browser's own Tab then goes on to what follows.
  var owner = document.getElementById(name + "_item");
  for (var outer = quorMenuOf(owner); outer; outer = quorMenuOf(owner)) {
    var siblings = quorLinks(outer);
    if (siblings[siblings.length - 1] != owner) break;
    name = outer;
    owner = document.getElementById(outer + "_item");
  }
  quorStay();
  quorCloseFrom(quorLevel(name));
  if (quorLevel(name) == 0) quorRestoreButtons("");
  if (owner) quorPassFocus(owner);
}

// A finger or a pen goes down: note what it touches, and close the menus when that is none of
// ours.
function quorTouch(event) {
  if (event.pointerType == "mouse") return;
  var name = quorItemOf(event.target);
  quorMenu.touch = name ? { name: name, wasOpen: quorIsOpen(name) } : null;
  if (!name && !quorMenuOf(event.target)) {
    quorStay();
    quorCloseFrom(0);
    quorRestoreButtons("");
  }
}

function quorListen() {
  if (quorMenu.listening || !document.addEventListener) return;
  quorMenu.listening = true;
  document.addEventListener("keydown", quorKey, true);
  document.addEventListener(window.PointerEvent ? "pointerdown" : "touchstart", quorTouch, true);
}
