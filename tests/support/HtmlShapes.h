#pragma once
// Message HTML that readers of it get wrong: the printout's tests prove it prints
// safely, and the body text's that Find reads the same text from it.
#include <QStringList>

namespace pendrel::test {

// A message as Word writes it.
inline const QString kWordMessage =
    R"(<html xmlns:o="urn:schemas-microsoft-com:office:office"><head><meta charset="utf-8">)"
    R"(<style>p.MsoNormal { margin: 0cm; font-family: "Calibri", sans-serif }</style></head>)"
    R"(<body lang=EN-GB link="#0563C1" style='tab-interval:36pt'><div class=WordSection1>)"
    R"(<p class=MsoNormal>Dear Bob,<o:p></o:p></p>)"
    R"(<table border=0 cellpadding=2 width="100%"><tr><td bgcolor=#eeeeee valign=top>)"
    R"(<font face=Arial color=red size=2>1 &lt; 2 &amp; &quot;3&quot;</font></td></tr></table>)"
    R"(<p>See <a href="https://example.com/a?b=1&amp;c=2" target=_blank>the site</a>)"
    R"( or <a href="mailto:ann@example.com">write</a>.</p><pre>  two  spaces</pre>)"
    R"(</div></body></html>)";

// A message with something of every kind that runs, navigates or fetches.
inline const QString kRunsNavigatesOrFetches =
    R"(<html><head><meta http-equiv="Refresh" content="0; url=http://x/">)"
    R"(<base href="http://x/"><link rel=stylesheet href="http://x/s.css"></head>)"
    R"(<body onload='go()'><SCRIPT type="text/javascript">if (a<b) go();</script >)"
    R"(<p class=intro ONCLICK='x()' title="t">Hello</p>)"
    R"(<iframe src="http://x/f"><p>inside frame</p></iframe>)"
    R"(<object data="x.swf"><param name=a value=b>fallback</object><embed src="x.swf">)"
    R"(<!--[if gte mso 9]><xml>o</xml><![endif]--><![if !vml]>kept<![endif]>)"
    R"(<!--><iframe src="http://x/hidden"></iframe>-->)"
    R"(<form action="http://x/"><input name=q><button formaction="http://y/">Go</button></form>)"
    R"(<img src=http://x/a.png alt=remote onerror=alert(1)> 1 < 2 <b)";

// Shapes known to get past cleaners whose reading of the text differs from the
// browser's, or that forget a way of fetching or running.
inline const QStringList& knownBypasses() {
    static const QStringList shapes = {
        // Found getting past this program's earlier cleaner.
        "<svg><title><script>alert(1)</script></title></svg>",
        "<svg><style><img src=x onerror=alert(1)></style></svg>",
        R"(<META HTTP-EQUIV="&#82efresh" CONTENT="0;url=http://x/">)",
        R"x(<meta http-equiv="refresh" content="0;url=javascript:alert(1)">)x",
        // Foreign content and namespace confusion.
        "<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>",
        "<math><mtext><table><mglyph><svg><mtext><style><path id=\"</style><img onerror=alert(1) "
        "src>\">",
        "<math><mi><mglyph><svg><mtext><textarea><path id=\"</textarea><img onerror=alert(1) "
        "src=1>\">",
        "<math><annotation-xml encoding=\"text/html\"><style><img src=x onerror=alert(1)>",
        "<math><malignmark><style><img src=x onerror=alert(1)></style>",
        "<svg><foreignObject><iframe src=\"http://x/\"></iframe></foreignObject></svg>",
        "<svg><a xlink:href=\"javascript:alert(1)\"><text>x</text></a></svg>",
        "<svg><use href=\"http://x/s.svg#a\"/></svg>",
        "<svg><image href=\"http://x/a.png\"/></svg>",
        "<svg><animate onbegin=alert(1) attributeName=x dur=1s>",
        "<svg></p><style><a id=\"</style><img src=1 onerror=alert(1)>\">",
        // Elements whose content the browser and a cleaner may read differently.
        "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>",
        "<template><img src=x onerror=alert(1)></template>",
        "<noembed><img title=\"</noembed><img src=x onerror=alert(1)>\"></noembed>",
        "<noframes><img title=\"</noframes><img src=x onerror=alert(1)>\"></noframes>",
        "<textarea><img title=\"</textarea><img src=x onerror=alert(1)>\"></textarea>",
        "<title><img title=\"</title><img src=x onerror=alert(1)>\"></title>",
        "<style><img title=\"</style><img src=x onerror=alert(1)>\"></style>",
        "<iframe srcdoc=\"&lt;script&gt;alert(1)&lt;/script&gt;\"></iframe>",
        "<select><template><style><img src=x onerror=alert(1)></style></template></select>",
        "<table><caption><svg><style><img src=x onerror=alert(1)></style></svg>",
        // Comments and attributes.
        "<!--<img src=\"--><img src=x onerror=alert(1)//\">",
        "<!-- --!><img src=x onerror=alert(1)> -->",
        "<a title=\"<!--\"><img src=x onerror=alert(1)>--></a>",
        "<img src=`x`onerror=alert(1)>",
        "<img src=x onerror  =  alert(1)>",
        "<img/src=x/onerror=alert(1)>",
        "<img src=x o\x00nerror=alert(1)>",
        "<img \"\"\"><script>alert(1)</script>\">",
        "<IMG SRC=x ONERROR=alert(1)>",
        "<div style=\"x:expression(alert(1))\">e</div>",
        // Addresses in every spelling.
        "<a href=\"javascript:alert(1)\">j</a>",
        "<a href=\"jav&#x09;ascript:alert(1)\">j</a>",
        "<a href=\"&#106;&#97;&#118;&#97;&#115;&#99;&#114;&#105;&#112;&#116;&#58;alert(1)\">j</a>",
        "<a href=\"&#0000106&#0000097vascript:alert(1)\">j</a>",
        "<a href=\" \x01javascript:alert(1)\">j</a>",
        "<a href=\"java\nscript:alert(1)\">j</a>",
        "<a href=\"data:text/html,<script>alert(1)</script>\">d</a>",
        "<a href=\"vbscript:msgbox(1)\">v</a>",
        "<img src=\"data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==\">",
        "<img srcset=\"http://x/a.png 1x, http://x/b.png 2x\" src=\"cid:none\">",
        "<picture><source srcset=\"http://x/a.png\"><img src=\"http://x/b.png\"></picture>",
        "<video poster=\"http://x/p.png\"><source src=\"http://x/v.mp4\"></video>",
        "<audio src=\"http://x/a.mp3\"></audio>",
        "<input type=image src=\"http://x/i.png\">",
        "<button formaction=\"javascript:alert(1)\">b</button>",
        "<form><button formaction=\"http://x/\">b</button></form>",
        "<isindex action=\"javascript:alert(1)\" type=image>",
        "<table background=\"http://x/t.png\"><tr><td background=\"javascript:alert(1)\">t",
        "<body background=\"http://x/b.png\">",
        "<object data=\"javascript:alert(1)\"></object>",
        "<embed src=\"javascript:alert(1)\">",
        "<link rel=prefetch href=\"http://x/\">",
        "<base href=\"javascript:alert(1)//\">",
        "<frameset><frame src=\"http://x/\"></frameset>",
        "<img lowsrc=\"http://x/l.png\" dynsrc=\"http://x/d.avi\">",
        "<blockquote cite=\"http://x/\">q</blockquote>",
        "<a ping=\"http://x/\" href=\"#a\">p</a>",
        "<img longdesc=\"http://x/\" usemap=\"#m\"><map name=m><area href=\"http://x/\"></map>",
        // Styles that fetch or run.
        "<style>@import url(http://x/s.css);</style>",
        "<style>@import 'http://x/s.css';</style>",
        "<style>@\\69mport 'http://x/s.css';</style>",
        "<style>body { background: url(http://x/b.png) }</style>",
        "<style>body { background: u\\72l(http://x/b.png) }</style>",
        "<style>body { background: \\75\\72\\6C(http://x/b.png) }</style>",
        "<style>body { background: url(\"ht\\74p://x/b.png\") }</style>",
        "<style>body { background: image-set(\"http://x/b.png\" 1x) }</style>",
        "<style>body { background: -webkit-image-set(\"http://x/b.png\" 1x) }</style>",
        "<style>@font-face { font-family: f; src: url(http://x/f.woff) }</style>",
        "<style>body { behavior: url(x.htc); -moz-binding: url(http://x/b.xml#x) }</style>",
        "<style>p { width: expression(alert(1)) }</style>",
        "<style>p { width: expr/**/ession(alert(1)) }</style>",
        "<style></style><img src=x onerror=alert(1)></style>",
        "<style>p { color: red }</style x><img src=x onerror=alert(1)>",
        "<div style=\"background:url(http://x/b.png)\">b</div>",
        "<div style=\"background:url( 'http://x/b.png' )\">b</div>",
        "<div style=\"background:url(&quot;http://x/b.png&quot;)\">b</div>",
        "<div style=\"background-image:\\75rl(http://x/b.png)\">b</div>",
        "<div style=\"list-style: url(//x/b.png)\">b</div>",
        "<div style=\"cursor: url(http://x/c.cur), auto\">b</div>",
        "<div style=\"content: url(http://x/c.png)\">b</div>",
        "<div style=\"mask-image: url(http://x/m.svg); filter: url(http://x/f.svg#f)\">b</div>",
        "<div style=\"border-image: url(http://x/b.png) 30 round\">b</div>",
    };
    return shapes;
}

} // namespace pendrel::test
