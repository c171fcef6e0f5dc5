// The chat page: draws what the program sends through Mirovel_OnData and
// sends the user's actions back on the chat channel. Texts from the model
// reach the DOM only as text nodes or through ChatSanitize.
(function () {
    "use strict";
    var CHANNEL = "Webkit GPT Channel";
    var T = {};               // translations
    var restoring = false;
    var partial = null;       // the reply being streamed
    var partialThought = null;
    var rounds = {};          // round id -> {el, slots: {id: slot}}
    var questionIndex = 0;

    function tr(key, fallback) {
        return Object.prototype.hasOwnProperty.call(T, key) ? T[key] : fallback;
    }
    function fill(text) {
        var args = Array.prototype.slice.call(arguments, 1), i = 0;
        return String(text).replace(/%d/g, function () { return String(args[i++]); });
    }
    function send(obj) {
        if (window.MirovelData && typeof MirovelData.Send === "function")
            MirovelData.Send(CHANNEL, JSON.stringify(obj));
    }
    function el(tag, cls, text) {
        var e = document.createElement(tag);
        if (cls)
            e.className = cls;
        if (text != null)
            e.textContent = String(text);
        return e;
    }
    function log() {
        return document.getElementById("log");
    }
    function scrollDown() {
        window.scrollTo(0, document.body.scrollHeight);
    }
    function append(node) {
        document.getElementById("home").classList.add("hidden");
        log().appendChild(node);
        scrollDown();
        return node;
    }
    function button(caption, onClick, cls) {
        var b = el("button", cls || "", caption);
        b.type = "button";
        b.addEventListener("click", function (ev) { ev.preventDefault(); onClick(b); });
        return b;
    }
    function copyText(text) {
        var area = el("textarea");
        area.value = text;
        document.body.appendChild(area);
        area.select();
        try { document.execCommand("copy"); } catch (e) { /* nothing to copy to */ }
        document.body.removeChild(area);
    }
    function wireFileLinks(root) {
        var links = root.querySelectorAll("a.file-link");
        for (var i = 0; i < links.length; i++) {
            links[i].addEventListener("click", function (ev) {
                ev.preventDefault();
                send({ command: "ShowFileToUser", text: this.dataset.file || "" });
            });
        }
    }
    // Copy, insert and diff on every code block of a reply.
    function decorateCode(root) {
        var blocks = root.querySelectorAll("pre");
        for (var i = 0; i < blocks.length; i++) {
            (function (pre) {
                var code = pre.querySelector("code") || pre;
                var bar = el("div", "code-bar");
                var lang = /language-(\S+)/.exec(code.className || "");
                bar.appendChild(el("span", "code-lang", lang ? lang[1] : ""));
                bar.appendChild(button(tr("copy", "Copy"), function () { copyText(code.textContent); }, "copy"));
                bar.appendChild(button(tr("insert", "Insert"), function () {
                    send({ command: "InsertText", text: code.textContent });
                }, "insert"));
                bar.appendChild(button(tr("diff", "Diff"), function () {
                    send({ command: "DiffText", text: code.textContent });
                }, "diff"));
                pre.parentNode.insertBefore(bar, pre);
            })(blocks[i]);
        }
    }
    // A status text of the program: plain text in which
    // "<file_link>name</file_link>" marks a file the user may open.
    function statusText(cls, text) {
        var box = el("div", cls);
        var re = /<file_link>([\s\S]*?)<\/file_link>/g, at = 0, m;
        text = String(text);
        while ((m = re.exec(text)) !== null) {
            if (m.index > at)
                box.appendChild(document.createTextNode(text.substring(at, m.index)));
            var a = el("a", "file-link", m[1]);
            a.href = "#";
            a.dataset.file = m[1];
            box.appendChild(a);
            at = re.lastIndex;
        }
        if (at < text.length)
            box.appendChild(document.createTextNode(text.substring(at)));
        wireFileLinks(box);
        return box;
    }
    function htmlBlock(cls, html) {
        var box = el("div", cls);
        box.appendChild(ChatSanitize(html));
        decorateCode(box);
        wireFileLinks(box);
        return box;
    }

    function addQuestion(text, editable) {
        var box = el("div", "question");
        box.appendChild(statusText("question-text", text));
        var index = questionIndex++;
        box.dataset.index = String(index);
        if (editable && !restoring) {
            box.appendChild(button("Edit", function () {
                send({ command: "EditMessage", text: text, index: index, files: "" });
            }, "edit"));
        }
        append(box);
    }

    function setResponse(html, final) {
        if (!partial)
            partial = append(el("div", "response"));
        partial.textContent = "";
        partial.appendChild(ChatSanitize(html));
        decorateCode(partial);
        wireFileLinks(partial);
        if (final) {
            partial = null;
            partialThought = null;
            document.getElementById("abortButton").classList.add("hidden");
        }
        scrollDown();
    }
    function setThought(text, final) {
        if (!partialThought)
            partialThought = append(el("details", "thought"));
        partialThought.textContent = "";
        partialThought.appendChild(el("summary", "", "Thinking"));
        partialThought.appendChild(el("div", "thought-text", text));
        if (final)
            partialThought = null;
    }

    // --- Tool rounds ----------------------------------------------------------------------
    function slotStatusText(s) {
        if (s.status)
            return s.status;
        switch (s.state) {
        case "running": return tr("executing", "Executing...");
        case "done": return tr("task_status_finished", "Finished");
        case "denied": return tr("request_denied", "Request denied");
        case "denied_replied": return tr("denied_replied_instead", "Denied, you replied instead");
        case "error": return tr("task_status_error", "Error");
        case "stopped": return tr("stopped_partial", "Stopped, partial result");
        case "cancelled": return tr("cancelled", "Cancelled");
        default: return "";
        }
    }
    function roundAction(round, action, slot) {
        send({ command: "RoundAction", action: action, id: round.id, slot: slot || "", text: "" });
    }
    function drawSlot(round, s) {
        var row = round.rows[s.id];
        if (!row) {
            row = el("div", "slot");
            row.dataset.slot = s.id;
            round.rows[s.id] = row;
            round.list.appendChild(row);
        }
        row.textContent = "";
        row.className = "slot state-" + s.state;
        var title = el("div", "slot-title");
        title.appendChild(ChatSanitize(s.title || s.message || s.fn || ""));
        wireFileLinks(title);
        row.appendChild(title);
        if (s.args && (s.fn === "write_entire_file" || s.fn === "apply_diff")) {
            var details = el("details", "slot-args");
            details.appendChild(el("summary", "", s.fn === "apply_diff" ? tr("show_changes", "Show changes") : tr("preview_content", "Preview content")));
            var pre = el("pre");
            try {
                var a = JSON.parse(s.args);
                pre.textContent = s.fn === "apply_diff" ? JSON.stringify(a.diff_blocks, null, 2) : String(a.content || "");
            } catch (e) {
                pre.textContent = s.args;
            }
            details.appendChild(pre);
            row.appendChild(details);
        }
        var status = slotStatusText(s);
        if (status)
            row.appendChild(statusText("slot-status", status));
        if (s.state === "pending" && !restoring && !round.closed) {
            var bar = el("div", "slot-buttons");
            if (s.consent === "choice" && s.options) {
                s.options.forEach(function (option, i) {
                    bar.appendChild(button(option, function () { roundAction(round, "choice_" + i, s.id); }, "choice"));
                });
            } else if (s.consent === "ask") {
                bar.appendChild(button(tr("allow", "Allow"), function () { roundAction(round, "allow", s.id); }, "allow"));
                bar.appendChild(button(tr("deny", "Deny"), function () { roundAction(round, "deny", s.id); }, "deny"));
                bar.appendChild(button(tr("deny_with_message", "Deny with message"), function () { roundAction(round, "deny_msg", s.id); }, "deny-msg"));
            }
            row.appendChild(bar);
        } else if (s.state === "running" && s.stoppable && !restoring && !round.closed) {
            row.appendChild(button(tr("stop", "Stop"), function (b) {
                b.disabled = true;
                b.textContent = tr("stopping", "Stopping...");
                roundAction(round, "stop", s.id);
            }, "stop"));
        }
    }
    function drawRoundHeader(round) {
        var pending = 0, running = 0, done = 0, total = 0;
        for (var id in round.slots) {
            var st = round.slots[id].state;
            total++;
            if (st === "pending") pending++;
            else if (st === "running") running++;
            else done++;
        }
        var h;
        if (round.closed)
            h = fill(tr("of_done", "%d of %d done"), done, total);
        else if (round.phase === "deciding")
            h = fill(tr("waiting_for_decisions_header", "AI is waiting for %d decision(s)"), pending);
        else if (round.phase === "executing")
            h = fill(tr("running_tools_header", "Running tools, %d of %d done"), done, total);
        else
            h = tr("sending_results", "Sending results to the AI...");
        round.header.textContent = h;
        round.footer.textContent = "";
        if (round.replyQueued)
            round.footer.appendChild(el("span", "reply-queued", tr("reply_queued", "Your reply is queued")));
        if (!round.closed && !restoring) {
            var askable = 0;
            for (var k in round.slots)
                if (round.slots[k].state === "pending" && round.slots[k].consent !== "choice")
                    askable++;
            if (askable > 1)
                round.footer.appendChild(button(fill(tr("allow_all", "Allow all (%d)"), askable), function () { roundAction(round, "allow_all"); }, "allow-all"));
            if (pending > 0) {
                round.footer.appendChild(button(tr("deny_all", "Deny all"), function () { roundAction(round, "deny_all"); }, "deny-all"));
                round.footer.appendChild(button(tr("reply", "Reply..."), function () { roundAction(round, "reply"); }, "reply"));
            }
            round.footer.appendChild(button(tr("round_cancel", "Cancel"), function () { roundAction(round, "abort"); }, "round-cancel"));
        }
    }
    function roundShow(data) {
        var r = rounds[data.id];
        // A card that left the page (an edited message took it away) is
        // drawn anew rather than updated out of sight.
        if (r && !document.body.contains(r.el)) {
            delete rounds[data.id];
            r = null;
        }
        var drawnNow = !r;
        if (!r) {
            r = { id: data.id, slots: {}, rows: {}, closed: false };
            r.el = el("div", "round");
            r.el.dataset.round = data.id;
            r.header = el("div", "round-header");
            r.list = el("div", "round-slots");
            r.footer = el("div", "round-footer");
            r.el.appendChild(r.header);
            r.el.appendChild(r.list);
            r.el.appendChild(r.footer);
            rounds[data.id] = r;
            append(r.el);
        }
        r.phase = data.phase;
        r.replyQueued = !!data.reply_queued;
        (data.slots || []).forEach(function (s) { r.slots[s.id] = s; drawSlot(r, s); });
        drawRoundHeader(r);
        // The card was appended empty and has grown since: its buttons must
        // be in sight, its top first when it is taller than the window.
        if (drawnNow && !restoring)
            r.el.scrollIntoView({ block: r.el.offsetHeight > window.innerHeight ? "start" : "end" });
    }
    // Short slot forms carry only the state and status.
    function mergeSlots(r, slots) {
        (slots || []).forEach(function (s) {
            var full = r.slots[s.id] || { id: s.id };
            full.state = s.state;
            full.status = s.status || "";
            r.slots[s.id] = full;
            drawSlot(r, full);
        });
    }
    function roundUpdate(data) {
        var r = rounds[data.id];
        if (!r)
            return;
        r.phase = data.phase;
        r.replyQueued = !!data.reply_queued;
        mergeSlots(r, data.slots);
        drawRoundHeader(r);
    }
    function roundClose(data) {
        var r = rounds[data.id];
        if (!r)
            return;
        r.closed = true;
        r.reason = data.reason;
        mergeSlots(r, data.slots);
        r.el.classList.add("closed");
        drawRoundHeader(r);
    }

    function parse(data) {
        try { return JSON.parse(data); } catch (e) { return null; }
    }

    function homeInit(data) {
        var d = parse(data) || {};
        var home = document.getElementById("home");
        home.textContent = "";
        home.classList.remove("hidden");
        home.appendChild(el("h1", "", d.title || "AI Chat"));
        var buttons = el("div", "home-buttons");
        (d.buttons || []).forEach(function (b) {
            buttons.appendChild(button(b.name, function () { send({ command: "AIAction", text: b.command }); }));
        });
        home.appendChild(buttons);
        if (d.models && d.models.length) {
            home.appendChild(el("div", "home-label", tr("translate_select_ai_model", "Select AI Model")));
            var select = el("select", "models");
            d.models.forEach(function (m) {
                var o = el("option", "", m.name);
                o.value = m.name;
                o.title = m.description || "";
                if (m.selected)
                    o.selected = true;
                select.appendChild(o);
            });
            select.addEventListener("change", function () { send({ command: "AIModel", text: select.value }); });
            home.appendChild(select);
        }
    }

    function hint(data, cls) {
        var bar = String(data).indexOf("|");
        return append(el("div", cls, bar < 0 ? data : String(data).substring(bar + 1)));
    }

    var handlers = {
        clear: function (data) {
            log().textContent = "";
            rounds = {};
            partial = partialThought = null;
            questionIndex = 0;
            document.body.classList.toggle("dark-mode", data === "1");
        },
        add_question: function (d) { addQuestion(d, true); },
        add_question_readonly: function (d) { addQuestion(d, false); },
        add_code: function (d) { append(el("pre", "sent-code", d)); },
        add_tools_status: function (d) { document.getElementById("status").textContent = d; },
        add_sent_files: function (d) {
            append(el("div", "sent-files", d.split("|").filter(Boolean).join(", ")));
        },
        // Each file's name is in the list add_sent_files shows.
        file_sent: function () {},
        add_response: function (d) { setResponse(d, true); },
        add_partial_response: function (d) { setResponse(d, false); },
        add_thought: function (d) { setThought(d, true); },
        add_partial_thought: function (d) { setThought(d, false); },
        add_error: function (d) { append(htmlBlock("error", d)); },
        add_error_with_compression: function (d) {
            var box = append(htmlBlock("error", d));
            box.appendChild(button(tr("summarize_continue", "Summarize & Continue"), function () {
                send({ command: "CompressConversation", text: "" });
            }, "compress"));
        },
        show_abort_button: function (d) {
            document.getElementById("abortButton").classList.remove("hidden");
            if (d)
                hint(d, "hint");
        },
        add_timeout_hint: function (d) { hint(d, "hint"); },
        show_long_warning: function (d) {
            var level = String(d).split("|")[1];
            append(el("div", "warning level-" + level, level === "2"
                ? tr("conversation_very_long", "The conversation is very long.")
                : tr("conversation_getting_long", "The conversation is getting long.")));
        },
        set_selection_status: function (d) { document.body.classList.toggle("has-selection", d === "1"); },
        file_validation_result: function () { /* the composer keeps no file list yet */ },
        home_init: homeInit,
        set_translations: function (d) { T = parse(d) || {}; },
        set_restoring: function (d) { restoring = d === "1"; },
        tools_request_command: function () { /* replayed tool requests are shown by their rounds */ },
        clear_from_message: function (d) {
            var index = parseInt(d, 10) || 0;
            var q = log().querySelector('.question[data-index="' + index + '"]');
            while (q && q.nextSibling)
                log().removeChild(q.nextSibling);
            if (q)
                log().removeChild(q);
            questionIndex = index;
        },
        round_show: function (d) { var o = parse(d); if (o) roundShow(o); },
        round_update: function (d) { var o = parse(d); if (o) roundUpdate(o); },
        round_close: function (d) { var o = parse(d); if (o) roundClose(o); }
    };

    window.Mirovel_OnData = function (command, data) {
        var h = handlers[command];
        if (h)
            h(data == null ? "" : String(data));
    };

    document.addEventListener("DOMContentLoaded", function () {
        var form = document.getElementById("composer");
        var input = document.getElementById("input");
        form.addEventListener("submit", function (ev) {
            ev.preventDefault();
            var text = input.value.trim();
            if (!text)
                return;
            input.value = "";
            send({ command: "SendMessage", text: text });
        });
        input.addEventListener("keydown", function (ev) {
            if (ev.key === "Enter" && (ev.ctrlKey || ev.metaKey))
                form.requestSubmit();
        });
        document.getElementById("abortButton").addEventListener("click", function () {
            send({ command: "Abort", text: "" });
        });
        document.getElementById("addFiles").addEventListener("click", function () {
            send({ command: "Add Files", text: JSON.stringify({ files: [] }) });
        });
        document.getElementById("followup").addEventListener("click", function () {
            send({ command: "Followup", text: "" });
        });
    });
})();
