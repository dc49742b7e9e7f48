// The site e2e_editor_tests left after an HTML editor inserted a bar and then edited its first
// button's text to one beyond ASCII ("saved-editor-site"): the editor's pages hold the live HTML
// it got back, one page in UTF-8 and one in windows-1252. On both, in headless Chromium, the
// bar's script runs, its first image loads and carries the text as the user typed it.
// Usage: node editor-site.test.js <profile folder> <site folder>
"use strict";
const fs = require("fs");
const path = require("path");
const { test, check, equal, launch, open, run } = require("../web/harness");

const site = process.argv[3];

run(async () => {
  if (!site || !fs.existsSync(path.join(site, "editor-utf8.html"))) {
    console.log("FAILED no editor's site in " + site + " (run e2e_editor_tests first)");
    console.log("0 passed, 1 failed");
    process.exit(1);
  }
  const browser = await launch(process.argv[2]);
  try {
    for (const [file, charset] of [["editor-utf8.html", "UTF-8"], ["editor-1252.html", "windows-1252"]]) {
      await test(`editor: the edited text reads as typed on a ${charset} page`, async () => {
        const { page, errors } = await open(browser, site, file);
        equal(await page.evaluate(() => document.characterSet), charset, "page charset");
        equal(await page.$eval("p", (p) => p.textContent), "Gr\u00fc\u00dfe", "the page's own text");
        const image = await page.$('img[name="main_nav_b1"]');
        check(image, "the bar's script wrote no first button");
        check((await image.evaluate((i) => i.naturalWidth)) > 0, "the first button's image did not load");
        equal(await image.evaluate((i) => i.alt), "R\u00f6ggenbr\u00f6d", "the first button's text");
        check(errors.length === 0, errors.join("; "));
        await page.close();
      });
    }
  } finally {
    await browser.close();
  }
});
