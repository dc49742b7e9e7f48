// The site e2e_tests saved after building its bar in the program's grid ("saved-navedit-site"),
// in headless Chromium: the captions typed are in the images (a long caption makes wider images
// than the library's default bar saved beside it in "saved-e2e-site"), the links go where they
// were typed, hovering the first button swaps its image and opens its menu with the items
// typed, its first item opens the second level, and nothing raises an error. The keyboard
// opens and closes the menus, the submenu arrows are drawn, and axe-core finds nothing critical
// or serious with every menu open and closed.
// Usage: node navbar-editor-site.test.js <profile folder> <site folder> <default bar's site folder>
"use strict";
const fs = require("fs");
const path = require("path");
const { test, check, equal, launch, open, base, run, checkAccessibility, barScope } = require("../web/harness");

const [site, defaultSite] = process.argv.slice(3);

const visible = (page, id) =>
  page.evaluate((id) => {
    const e = document.getElementById(id);
    return !!e && getComputedStyle(e).visibility !== "hidden" && getComputedStyle(e).display !== "none";
  }, id);

async function hover(page, selector) {
  const element = await page.$(selector);
  check(element, "nothing matches " + selector);
  const b = await element.boundingBox();
  await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2);
}

const widthOf = (page, name) => page.$eval(`img[name="${name}"]`, (i) => i.naturalWidth);

run(async () => {
  if (!site || !fs.existsSync(path.join(site || "", "news.html"))) {
    console.log("FAILED no saved site in " + site + " (run e2e_tests first)");
    console.log("0 passed, 1 failed");
    process.exit(1);
  }
  const browser = await launch(process.argv[2]);
  try {
    await test("navedit: the captions typed are in the images", async () => {
      const { page, errors } = await open(browser, site, "news.html");
      const first = await widthOf(page, "main_b1");
      check(first > 0, "the first button's image did not load");
      if (defaultSite && fs.existsSync(path.join(defaultSite, "main_b1.gif"))) {
        const { page: other } = await open(browser, defaultSite, "news.html");
        const before = await widthOf(other, "main_b1");
        check(first > before, `a long caption keeps the image ${first} pixels wide (default bar: ${before})`);
        await other.close();
      }
      check(errors.length === 0, errors.join("; "));
      await page.close();
    });
    await test("navedit: the links go where they were typed", async () => {
      const { page, errors } = await open(browser, site, "news.html");
      const links = await page.$$eval("a", (as) => as.map((a) => a.getAttribute("href") || ""));
      check(links.some((l) => l.endsWith("about.html")), "no link to about.html: " + links.join(", "));
      check(links.some((l) => l.endsWith("contact.html?from=bar&x=1")), "no link to the contact page: " + links.join(", "));
      check(errors.length === 0, errors.join("; "));
      await page.close();
    });
    await test("navedit: hover swaps the image and opens the two-level menu", async () => {
      const { page, errors } = await open(browser, site, "news.html");
      check(!(await visible(page, "quormenu_main_b1")), "the menu is open at first");
      await hover(page, 'img[name="main_b1"]');
      equal(base(await page.$eval('img[name="main_b1"]', (i) => i.src)), "main_b1_over.gif", "rollover");
      check(await visible(page, "quormenu_main_b1"), "the first button's menu does not open");
      const items = await page.$$eval("#quormenu_main_b1 a", (as) => as.map((a) => a.textContent));
      equal(items.join("|"), "Products|Services", "menu items");
      await hover(page, "#main_b1_1_item");
      check(await visible(page, "quormenu_main_b1_1"), "the second level does not open");
      equal((await page.$$eval("#quormenu_main_b1_1 a", (as) => as.map((a) => a.textContent))).join("|"), "Widgets", "second level");
      check(errors.length === 0, errors.join("; "));
      await page.close();
    });
    await test("navedit: the keyboard opens the menus and Esc closes them; the submenu arrows show", async () => {
      const { page, errors } = await open(browser, site, "news.html");
      const state = () => page.evaluate(() => (document.activeElement.id || document.activeElement.textContent) + " [" + window.quorMenu.openMenus().join(" ") + "]");
      await page.focus("#main_b1_item");
      equal(await state(), "main_b1_item []", "focus alone opens nothing");
      await page.keyboard.press("Enter");
      equal(await state(), "main_b1_item [main_b1]", "Enter opens the menu");
      await page.keyboard.press("ArrowDown");
      equal(await state(), "main_b1_1_item [main_b1]", "Arrow Down goes into it");
      await page.keyboard.press("ArrowRight");
      equal(await state(), "Widgets [main_b1 main_b1_1]", "Arrow Right opens the second level");
      const arrow = await page.$eval("#main_b1_1_item", (a) => getComputedStyle(a).backgroundImage);
      const file = (arrow.match(/url\("?([^")]+)"?\)/) || [])[1] || "";
      check(/_[lr]2?\.gif$/.test(file), "an arrow behind the entry: " + arrow);
      const size = await page.evaluate(async (src) => { const i = new Image(); i.src = src; await i.decode(); return i.naturalWidth + "x" + i.naturalHeight; }, file);
      equal(size, "9x7", "the arrow decodes");
      await page.keyboard.press("Escape");
      await page.keyboard.press("Escape");
      equal(await state(), "main_b1_item []", "Esc closes and gives focus back");
      await page.keyboard.press("Enter");
      equal(await state(), "main_b1_item [main_b1]", "and it opens again");
      check(errors.length === 0, errors.join("; "));
      await page.close();
    });
    for (const file of fs.readdirSync(site).filter((f) => /\.html?$/i.test(f)).sort()) {
      await test("navedit: " + file + ": no critical or serious axe-core finding, menus open and closed", async () => {
        const { page } = await open(browser, site, file);
        // news.html is the user's own page, written before the save: only the bar in it is the save's.
          await checkAccessibility(page, "saved-navedit-site/" + file, file === "news.html" ? barScope : undefined);
        await page.close();
      });
    }
  } finally {
    await browser.close();
  }
});
